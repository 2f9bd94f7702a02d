/*
 * Checks the reference counting and QueryInterface that ComObject supplies, using a small class
 * derived from it. Probe reports its destruction through a flag owned by the test, which can still
 * be read once the object is gone.
 */
#include "platform/win/com_object.h"

#include <gtest/gtest.h>

namespace {

struct IProbe : IUnknown {
    virtual int Value() = 0;
};

const IID kIidProbe = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};

class Probe final : public tw::host::ComObject<IProbe> {
public:
    // The flag must outlive the object, because the destructor writes to it.
    explicit Probe(bool& deleted) : deleted_(deleted) {}
    ~Probe() override { deleted_ = true; }
    int Value() override { return 7; }

private:
    bool& deleted_;
};

TEST(ComObjectTest, CountsAreTrueAndTheLastReleaseDeletes)
{
    bool deleted = false;
    IProbe* probe = new Probe(deleted);
    // A new object starts with one reference, so the first AddRef gives 2.
    EXPECT_EQ(probe->AddRef(), 2u);
    EXPECT_EQ(probe->AddRef(), 3u);
    EXPECT_EQ(probe->Release(), 2u);
    EXPECT_EQ(probe->Release(), 1u);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_TRUE(deleted);
}

TEST(ComObjectTest, AnswersIUnknownOnly)
{
    bool deleted = false;
    IProbe* probe = new Probe(deleted);
    void* object = nullptr;
    ASSERT_EQ(probe->QueryInterface(tw::host::kIidUnknown, &object), S_OK);
    EXPECT_EQ(object, static_cast<IUnknown*>(probe));
    // A successful query added a reference, which has to be given back here.
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 1u);

    // Set to a non-null value so that the check below proves the failed query cleared it.
    object = probe;
    EXPECT_EQ(probe->QueryInterface(kIidProbe, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(probe->QueryInterface(tw::host::kIidUnknown, nullptr), E_POINTER);
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_TRUE(deleted);
}

}  // namespace
