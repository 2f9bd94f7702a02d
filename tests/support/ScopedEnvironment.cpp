/*
 * Saves a variable's old state, changes it, and undoes the change on destruction.
 */
#include "tests/support/ScopedEnvironment.h"

#include <cstdlib>

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : m_name(name)
{
    // The value is copied because setenv may invalidate getenv's pointer; m_had tells an empty
    // variable from an unset one.
    if (const char* old = std::getenv(name)) {
        m_had = true;
        m_previous = old;
    }
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_had)
        setenv(m_name.c_str(), m_previous.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}
