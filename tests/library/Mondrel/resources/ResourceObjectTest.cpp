// The resource object: starting status, locking and its counters, failing
// loads, template markers, observers, redirect teardown, the transitions of
// Inactive, counts under threads, and identities that cannot be copied.
#include "ResourceTestKit.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <thread>
#include <type_traits>

using namespace Qor;
using resource_kit::Counted;
using resource_kit::Status;

// Copying is disabled for these classes; for ResourceTypeBase only copy construction is checked.
static_assert(!std::is_copy_constructible_v<Resource> && !std::is_copy_assignable_v<Resource>);
static_assert(!std::is_copy_constructible_v<ResourceDatabase> && !std::is_copy_assignable_v<ResourceDatabase>);
static_assert(!std::is_copy_constructible_v<ResourceBin> && !std::is_copy_assignable_v<ResourceBin>);
static_assert(!std::is_copy_constructible_v<ResourceTypeBase>);

namespace {

// Appends its tag to the shared log each time a load is reported; the log is held by reference and
// must outlive the observer.
class TaggingObserver : public ResourceObserver {
public:
    TaggingObserver(std::vector<char>& log, char tag) : log(log), tag(tag) {}
    void ResourceLoaded(const Resource*) const override { log.push_back(tag); }
    std::vector<char>& log;
    char tag;
};

} // namespace

TEST(ResourceObject, StartsReadyAloneAndNoneInADatabase)
{
    resource_kit::System sys;
    testing_support::TempFolder dir;
    ResourceDatabase db("objects-start", dir.path());
    auto* alone = new Resource("a", nullptr);
    auto* held = new Resource("b", &db);
    // With no owner a resource starts Ready; inside a database it starts None. Either way it
    // starts with one internal reference, released below.
    EXPECT_EQ(alone->GetStatus(), Status::Ready);
    EXPECT_EQ(held->GetStatus(), Status::None);
    EXPECT_EQ(alone->GetInternalReferenceCount(), 1);
    EXPECT_EQ(alone->GetSize(), Resource::kNoSize);
    alone->InternalReleaseReference();
    held->InternalReleaseReference();
}

TEST(ResourceObject, LocksCountHitsAndLoadsOnce)
{
    resource_kit::System sys;
    auto* r = new Counted("x.tex", nullptr);
    r->AddReference();
    // The first lock loads the resource and leaves it Available; the locks after it count as hits
    // without loading again.
    ASSERT_EQ(r->Lock(nullptr), Resource::RES_OK);
    EXPECT_EQ(r->loads, 1);
    EXPECT_EQ(r->GetStatus(), Status::Available);
    long hits = Resource::totalHits.load();
    EXPECT_EQ(r->Lock(nullptr), Resource::RES_OK);
    EXPECT_EQ(r->Lock(nullptr), Resource::RES_OK);
    EXPECT_EQ(r->GetLockCount(), 3);
    EXPECT_EQ(r->GetHitCount(), 2);
    EXPECT_EQ(Resource::totalHits.load(), hits + 1);
    EXPECT_EQ(r->loads, 1);
    // The timed lock reports success and loads nothing.
    EXPECT_EQ(r->Lock(nullptr, 100), Resource::RES_OK);
    EXPECT_EQ(r->GetLockCount(), 3);
    r->Unlock();
    r->Unlock();
    r->Unlock();
    EXPECT_FALSE(r->IsLocked());
    // With no owner, the last release deletes the resource and returns true.
    EXPECT_TRUE(r->ReleaseReference()); // no owner: deleted
}

TEST(ResourceObject, AFailedLoadIsRememberedAsInvalid)
{
    resource_kit::System sys;
    auto* base = new Resource("plain", nullptr);
    // The base Resource cannot load. The failure is stored as Invalid, and the next Lock answers
    // RES_INVALID without trying again: one load, no locks held.
    EXPECT_EQ(base->Lock(nullptr), Resource::RES_FAILED_TO_LOAD);
    EXPECT_EQ(base->GetStatus(), Status::Invalid);
    EXPECT_EQ(base->Lock(nullptr), Resource::RES_INVALID);
    EXPECT_EQ(base->GetLoadCount(), 1);
    EXPECT_EQ(base->GetLockCount(), 0);
    base->InternalReleaseReference();
    EXPECT_STREQ(Resource::GetResultText(Resource::RES_INVALID), "Unable to load resource or is missing");
}

TEST(ResourceObject, TemplateMarkersLeaveTheLoadName)
{
    struct Case {
        const char* loadName;
        bool txt;
        const char* loaded;
        const char* templateName;
    } cases[] = {
        {"abc<def>ghi", false, "abcghi", "def"},
        {"abc<def>ghi", true, "abcghi.txt", "def"},
        {"abc<defghi", false, "abc<defghi", ""},
        {"plain.tex", true, "plain.tex.txt", ""},
    };
    resource_kit::System sys;
    for (const Case& c : cases) {
        auto* r = new Counted("n", nullptr);
        r->SetLoadName(c.loadName);
        r->SetTxt(c.txt);
        r->AddReference();
        ASSERT_EQ(r->Lock(nullptr), Resource::RES_OK) << c.loadName;
        EXPECT_EQ(r->lastLoad, c.loaded);
        EXPECT_EQ(r->GetTemplateName(), c.templateName);
        EXPECT_EQ(r->GetLoadName(), c.loadName);
        r->Unlock();
        r->ReleaseReference();
    }
}

TEST(ResourceObject, ObserversAreToldLastAddedFirst)
{
    resource_kit::System sys;
    std::vector<char> log;
    TaggingObserver a(log, 'A'), b(log, 'B'), c(log, 'C');
    auto* r = new Counted("o", nullptr);
    r->AddObserver(&a);
    r->AddObserver(&b);
    r->AddObserver(&c);
    // After adding a, b, c, b, removing b takes out the first b, which leaves a, c, b. Reporting
    // from the last added gives "BCA".
    r->AddObserver(&b);
    r->RemoveObserver(&b); // the first occurrence
    r->AddReference();
    r->Lock(nullptr);
    EXPECT_EQ(std::string(log.begin(), log.end()), "BCA");
    r->Unlock();
    r->ReleaseReference();
}

TEST(ResourceObject, DeletingATargetDeletesItsRedirects)
{
    resource_kit::System sys;
    long before = Resource::totalResources.load();
    auto* target = new Resource("t", nullptr);
    auto* r1 = new RedirResource("t", nullptr, target);
    auto* r2 = new RedirResource("t", nullptr, target);
    target->AddRedir(r1);
    target->AddRedir(r2);
    EXPECT_EQ(r1->GetRedirection(), target);
    EXPECT_TRUE(r1->IsRedir());
    // A redirect that goes first leaves its target's list.
    r1->InternalReleaseReference();
    EXPECT_EQ(target->GetRedirCount(), 1u);
    target->InternalReleaseReference();
    EXPECT_EQ(Resource::totalResources.load(), before);
}

TEST(ResourceObject, InactiveMovesEachStatusAsTheTableSays)
{
    struct Case {
        Status from, to;
    } cases[] = {
        {Status::None, Status::None},       {Status::Ready, Status::Ready},
        {Status::Invalid, Status::Invalid}, {Status::Loaded, Status::Available},
        {Status::Available, Status::Available}, {Status::Locking, Status::Ready},
        {Status::Delete, Status::Ready},    {Status::Cached, Status::Ready},
    };
    resource_kit::System sys;
    for (const Case& c : cases) {
        // Each case starts from a status set by hand. Whatever the status, Inactive lowers
        // totalActive by exactly one; the status is reset to Ready before the release.
        auto* r = new Resource("s", nullptr);
        r->SetStatus(c.from);
        long active = Resource::totalActive.load();
        r->Inactive();
        EXPECT_EQ(r->GetStatus(), c.to) << Resource::GetStatus(c.from);
        EXPECT_EQ(Resource::totalActive.load(), active - 1);
        r->SetStatus(Status::Ready);
        r->InternalReleaseReference();
    }
}

TEST(ResourceObject, CountsStayExactUnderThreads)
{
    resource_kit::System sys;
    auto* r = new Counted("busy", nullptr);
    r->AddReference();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([r] {
            // Eight threads pair each add with a release and each lock with an unlock. When they
            // are done, only the reference taken before the threads started is left, with one load
            // in total.
            for (int i = 0; i < 20000; ++i) {
                r->AddReference();
                r->ParentAddReference();
                if (r->Lock(nullptr) == Resource::RES_OK)
                    r->Unlock();
                r->ParentReleaseReference();
                r->ReleaseReference();
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(r->GetReferenceCount(), 1);
    EXPECT_EQ(r->GetParentReferenceCount(), 0);
    EXPECT_EQ(r->GetLockCount(), 0);
    EXPECT_EQ(r->loads, 1);
    // After the threads, this parent release, which takes the parent count back to zero, returns
    // true and leaves the internal count at 1.
    r->ParentAddReference();
    EXPECT_TRUE(r->ParentReleaseReference());
    EXPECT_EQ(r->GetInternalReferenceCount(), 1);
    r->ReleaseReference();
}
