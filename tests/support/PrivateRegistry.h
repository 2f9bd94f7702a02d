// Keeps both registry stores in a folder of the test's own for as long as it lives.
#pragma once

#include <string>

class PrivateRegistry {
public:
    explicit PrivateRegistry(const std::string& folder);
    ~PrivateRegistry();
    PrivateRegistry(const PrivateRegistry&) = delete;
    PrivateRegistry& operator=(const PrivateRegistry&) = delete;
};
