// Colours, reference counting, observers, tags, the factory and the archive.
#include <vgx/CColor.h>
#include <vgx/CRefPtr.h>
#include <vgx/CReferenced.h>
#include <vgx/XDbArchive.h>
#include <vgx/XMemStream.h>
#include <vgx/XObjTag.h>
#include <vgx/XRegHelper.h>
#include <vgx/XSubject.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace vgx;

TEST(CColor, IntegerPackingIsInverseAndArgb)
{
    // Alpha goes into the top byte, followed by red, green and blue: CColor(1, 2, 3, 4) has alpha
    // 4 and packs to 0x04010203.
    const struct {
        CColor c;
        uint32_t v;
    } cases[] = {
        {CColor(255, 0, 0, 255), 0xFFFF0000u},
        {CColor(0, 0, 255, 100), 0x640000FFu},
        {CColor(1, 2, 3, 4), 0x04010203u},
        {CColor(0, 0, 0, 0), 0u},
        {CColor::White, 0xFFFFFFFFu},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.c.ToInteger(), c.v);
        EXPECT_EQ(c.c.ToIntegerARGB(), c.v);
        EXPECT_EQ(CColor::FromInteger(c.v), c.c);
    }
    // Starting from the integer shows that no bit gets lost. The table above is still needed for
    // the channel order, because the same swap in both directions would cancel out in a round
    // trip.
    for (uint32_t v : {0x12345678u, 0x80FF0001u, 0xDEADBEEFu}) EXPECT_EQ(CColor::FromInteger(v).ToInteger(), v);
}

namespace {

// Adds one to a counter outside the object when it is destroyed, so a test can see the deletion
// without touching freed memory. The int is not owned and must outlive the object.
struct Counted : CReferenced {
    explicit Counted(int *deaths) : m_deaths(deaths) {}
    ~Counted() override { ++*m_deaths; }
    int *m_deaths;
};

} // namespace

TEST(CRefPtr, CountsHoldersAndDeletesOnLastRelease)
{
    int deaths = 0;
    auto *raw = new Counted(&deaths);
    // A new object starts at 0, not 1; the first CRefPtr brings the count to 1.
    EXPECT_EQ(raw->RefCount(), 0);
    {
        CRefPtr<Counted> a(raw);
        EXPECT_EQ(raw->RefCount(), 1);
        CRefPtr<Counted> b = a;
        EXPECT_EQ(raw->RefCount(), 2);
        // The move hands b's reference to c, so the count stays at 2 and b ends up empty.
        CRefPtr<Counted> c = std::move(b);
        EXPECT_EQ(raw->RefCount(), 2);
        EXPECT_FALSE(b);
        CRefPtr<Counted> &same = a;
        a = same; // self-assignment keeps the object
        // a and c hold the object here, so a reference lost or doubled by the self-assignment
        // would show as 1 or 3.
        EXPECT_EQ(raw->RefCount(), 2);
    }
    // raw dangles from here on, since the block's end released the last holders; only the counter
    // may still be read.
    EXPECT_EQ(deaths, 1);
}

TEST(CRefPtr, AdoptTakesOverAnExistingReference)
{
    int deaths = 0;
    auto *raw = new Counted(&deaths);
    raw->Ref(); // the reference handed over
    {
        // adopt() adds no reference of its own: Ref() took the count from 0 to 1, it stays 1 here,
        // and p's destructor brings it to 0 and deletes the object.
        auto p = CRefPtr<Counted>::adopt(raw);
        EXPECT_EQ(raw->RefCount(), 1);
    }
    EXPECT_EQ(deaths, 1);

    auto *other = new Counted(&deaths);
    CRefPtr<Counted> q(other);
    // release() empties q without lowering the count, so its one reference now belongs to taken
    // and has to be given back with Unref().
    Counted *taken = q.release();
    EXPECT_EQ(taken->RefCount(), 1);
    taken->Unref();
    EXPECT_EQ(deaths, 2);
}

namespace {

// Records the event first and then detaches itself or another observer, so the subject's list
// changes while Notify is still walking it. The pointers are not owned; left null, they make this
// a plain recorder.
struct Recorder : IObserver {
    void Update(ISubject *, int event) override {
        events.push_back(event);
        if (detachSelf) detachSelf->Detach(this);
        if (detachOther) detachOther->Detach(other);
    }
    std::vector<int> events;
    XSubject *detachSelf = nullptr;
    XSubject *detachOther = nullptr;
    IObserver *other = nullptr;
};

} // namespace

TEST(XSubject, NotifiesOnceAndSurvivesDetachDuringNotify)
{
    XSubject s;
    Recorder a, b, c;
    s.Attach(&a);
    // Attaching the same observer twice must count once, or a would record 7 twice.
    s.Attach(&a);
    s.Attach(&b);
    s.Attach(&c);
    a.detachSelf = &s;
    b.detachOther = &s;
    b.other = &c;
    // a records 7 and removes itself; b must still get its turn and then removes c before c is
    // reached. That leaves b as the one observer.
    s.Notify(7);
    EXPECT_EQ(a.events, std::vector<int>{7});
    EXPECT_EQ(b.events, std::vector<int>{7});
    EXPECT_TRUE(c.events.empty()); // detached before its turn
    EXPECT_EQ(s.ObserverCount(), 1);
    // b detaches c again in this round, so detaching an observer that has already gone must do no
    // harm.
    s.Notify(8);
    EXPECT_EQ(b.events, (std::vector<int>{7, 8}));
    EXPECT_EQ(a.events.size(), 1u);
}

TEST(XObjTag, HoldsSixtyFourBitIdsAndUserValue)
{
    XObjTag t;
    EXPECT_EQ(t.GetObjID(), 0u);
    EXPECT_EQ(t.GetPointer(), 0);
    // This ID needs 37 bits; a 32-bit field would cut it to 0x34567890.
    t.SetObjID(0x1234567890ull);
    t.SetPointer(t.GetPointer() + 5);
    EXPECT_EQ(t.GetObjID(), 0x1234567890ull);
    EXPECT_EQ(t.GetPointer(), 5);
}

namespace {

// Two unrelated types, so that dynamic_cast can tell which creator ran.
struct First : IBase {};
struct Second : IBase {};

} // namespace

TEST(XObjectFactory, LaterRegistrationReplacesAndNullCreatorIsRefused)
{
    XObjectFactory<std::wstring> f;
    XRegHelper<std::wstring> r1({L"AniSelect", 5}, [] { return new First; }, &f);
    // The helper registers in its constructor. Both use the same key, so this one replaces r1's
    // entry although r1 is still alive.
    XRegHelper<std::wstring> r2({L"AniSelect", 3}, [] { return new Second; }, &f);
    ASSERT_EQ(f.Count(), 1u);
    IBase *o = f.CreateObject(L"AniSelect");
    EXPECT_NE(dynamic_cast<Second *>(o), nullptr);
    delete o;
    EXPECT_EQ(f.Find(L"AniSelect")->kind, 3);
    EXPECT_EQ(f.Find(L"AniSelect")->name, L"AniSelect");
    EXPECT_EQ(f.Find(L"AniSelect")->reserved, 0);

    // A record without creator leaves the existing entry in place.
    XCreatorRecord<std::wstring> empty;
    EXPECT_FALSE(f.Register(L"AniSelect", empty));
    EXPECT_TRUE(f.IsRegistered(L"AniSelect"));
    // Names match exactly (case-sensitive); a null factory registers nothing.
    EXPECT_EQ(f.CreateObject(L"aniselect"), nullptr);
    XRegHelper<std::wstring> r3({L"X", 3}, [] { return new First; }, nullptr);
    EXPECT_FALSE(f.IsRegistered(L"X"));
    // Typed creation of the wrong type yields null.
    EXPECT_EQ(f.Create<First>(L"AniSelect"), nullptr);
}

TEST(XObjectFactory, NamesOrderedByUtf16CodeUnits)
{
    XObjectFactory<std::wstring> f;
    auto make = [] { return new First; };
    const std::wstring astral(1, wchar_t(0x1F600)); // a surrogate pair in UTF-16
    const std::wstring privateUse(1, wchar_t(0xE000));
    for (const std::wstring &n : {std::wstring(L"b"), std::wstring(L"B"), privateUse, astral, std::wstring(L"ab"),
                                  std::wstring(L"a")})
        f.Register(n, {make, n, 3, 0});
    // 0x1F600 is the pair D83D DE00 in UTF-16, and D83D is below E000, so it sorts before the
    // private-use character despite its larger code point.
    const std::vector<std::wstring> expected = {L"B", L"a", L"ab", L"b", astral, privateUse};
    EXPECT_EQ(f.Names(), expected);
}

TEST(XDbArchive, TypedValuesRoundTripLittleEndian)
{
    XMemStream out;
    {
        XDbArchiveImpl ar(&out, false);
        ar.WriteInt32(-3002);
        ar.WriteUInt32(0xA1B2C3D4u);
        ar.WriteUInt16(0xBEEF);
        ar.WriteByte(7);
        ar.WriteFloat(1.5f);
        const char raw[] = "xyz";
        ar.WriteRaw(raw, 3);
    }
    const std::vector<uint8_t> &b = out.Bytes();
    // The values lie back to back without padding: offsets 0, 4, 8, 10, 11 and 15, 18 bytes in
    // all.
    ASSERT_EQ(b.size(), 4u + 4 + 2 + 1 + 4 + 3);
    EXPECT_EQ(b[4], 0xD4); // low byte first
    EXPECT_EQ(b[8], 0xEF);

    XMemStream in(b.data(), int64_t(b.size()), -1);
    XDbArchiveImpl ar(&in, true);
    const int64_t start = ar.Tell();
    EXPECT_EQ(ar.ReadInt32(), -3002);
    ASSERT_TRUE(ar.Seek(start)); // peek and go back
    EXPECT_EQ(ar.ReadInt32(), -3002);
    EXPECT_EQ(ar.ReadUInt32(), 0xA1B2C3D4u);
    EXPECT_EQ(ar.ReadUInt16(), 0xBEEF);
    EXPECT_EQ(ar.ReadByte(), 7);
    EXPECT_EQ(ar.ReadFloat(), 1.5f);
    char raw[3];
    EXPECT_TRUE(ar.ReadRaw(raw, 3));
    EXPECT_EQ(std::memcmp(raw, "xyz", 3), 0);
    EXPECT_TRUE(ar.Good());
    EXPECT_EQ(ar.GetGeometryVersion(), 0);
}

TEST(XDbArchive, ReadingPastTheEndFailsWithZeros)
{
    const uint8_t bytes[] = {1, 2};
    XMemStream in(bytes, 2, -1);
    XDbArchiveImpl ar(&in, true);
    // Four bytes are wanted and two are there: the result is 0, not a value pieced together from
    // the bytes 1 and 2.
    EXPECT_EQ(ar.ReadInt32(), 0);
    EXPECT_FALSE(ar.Good());
    EXPECT_EQ(ar.ReadByte(), 0); // stays failed
    EXPECT_FALSE(ar.Seek(5));
    // A length bound shorter than the data cuts the stream.
    XMemStream cut(bytes, 2, 1);
    EXPECT_EQ(cut.Size(), 1);
}
