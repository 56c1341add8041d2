/*
 * Builds small chunk trees in memory, writes them to temporary files and compares the texture
 * names Max3dsReader returns with an expected list. The helpers at the top wrap one kind of chunk
 * apiece and nest into materials, and namesOf() runs the whole path from bytes to names. A table
 * of cases shows which chunks the walk enters and in what order names come out. The later tests
 * feed it unusual first chunks, absent files, wrong lengths, cut files and random bytes.
 */
#include "Max3dsReader.h"

#include "Chunk3ds.h"
#include "TempDir.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using testsupport::Chunk;
using testsupport::cstr;

Chunk name(const QByteArray &data)
{
    return {0xA300, data, {}};
}

Chunk map1(std::vector<Chunk> content)
{
    return {0xA200, {}, std::move(content)};
}

Chunk colour(uint16_t id)
{
    return {id, {}, {{0x0011, QByteArray("\x10\x20\x30", 3), {}}}};
}

Chunk material(std::vector<Chunk> content)
{
    // The 0xA000 chunk goes in front, so the caller's chunks follow it in the order given.
    content.insert(content.begin(), Chunk{0xA000, cstr("M"), {}});
    return {0xAFFF, {}, std::move(content)};
}

QList<QByteArray> namesOf(const QByteArray &file)
{
    // A local, so the folder lives until textureFiles() has returned.
    testsupport::TempDir dir;
    return Max3dsReader(dir.write("m.3ds", file)).textureFiles();
}

QList<QByteArray> list(std::initializer_list<const char *> names)
{
    QList<QByteArray> out;
    for (const char *n : names)
        out.append(n);
    return out;
}

struct WalkCase
{
    const char *label;
    std::vector<Chunk> editor; // after the mesh version
    QList<QByteArray> expected;
};

class Max3dsWalk : public ::testing::TestWithParam<WalkCase>
{};

TEST_P(Max3dsWalk, CollectsTextureMapOneNames)
{
    const WalkCase &c = GetParam();
    // The label is printed on failure because the generated test names hold just the case's index.
    EXPECT_EQ(namesOf(testsupport::file3ds(c.editor)), c.expected) << c.label;
}

// Names are expected in file order, depth first, with duplicates kept: a map nested before a name
// yields "deep.png" ahead of "outer.png". The zero-byte case passes the length 13 (7 + 1 + 4 + 1),
// since QByteArray built from a plain literal would itself stop at the first zero and hide what is
// tested.
INSTANTIATE_TEST_SUITE_P(
    Cases, Max3dsWalk,
    ::testing::Values(
        WalkCase{"no materials", {testsupport::box3ds("B", "M", 0, 0, 0, 1, 1, 1)}, {}},
        WalkCase{"material without texture map 1", {material({colour(0xA020)})}, {}},
        WalkCase{"map 1 counts, bump map does not",
                 {material({colour(0xA010), colour(0xA020), colour(0xA030), map1({name(cstr("wood.jpg"))}),
                            {0xA230, {}, {name(cstr("bump.jpg"))}}})},
                 list({"wood.jpg"})},
        WalkCase{"opacity, specular, reflection and map 2 are not looked into",
                 {material({{0xA210, {}, {name(cstr("a.png"))}},
                            {0xA204, {}, {name(cstr("b.png"))}},
                            {0xA220, {}, {name(cstr("c.png"))}},
                            {0xA33A, {}, {name(cstr("d.png"))}}})},
                 {}},
        WalkCase{"two materials with one image give it twice",
                 {material({map1({name(cstr("x.bmp"))})}), material({map1({name(cstr("x.bmp"))})})},
                 list({"x.bmp", "x.bmp"})},
        WalkCase{"a name ends at its first zero byte",
                 {material({map1({name(QByteArray("tex.tga\0junk\0", 13))})})}, list({"tex.tga"})},
        WalkCase{"a name without zero byte ends with its data",
                 {material({map1({name(QByteArray("open.jpg"))})})}, list({"open.jpg"})},
        WalkCase{"names directly in a material and in nested maps",
                 {material({name(cstr("direct.png")), map1({map1({map1({name(cstr("deep.png"))})}),
                                                             name(cstr("outer.png"))})})},
                 list({"direct.png", "deep.png", "outer.png"})},
        WalkCase{"bytes after a colour's first sub-chunk are read as the material's chunks",
                 {material({{0xA020, {}, {{0x0011, QByteArray("\1\2\3", 3), {}}, name(cstr("inside.png"))}},
                            map1({name(cstr("after.png"))})})},
                 list({"inside.png", "after.png"})},
        WalkCase{"an unknown chunk is skipped whole",
                 {{0xB000, {}, {material({map1({name(cstr("keyframer.png"))})})}},
                  material({map1({name(cstr("real.png"))})})},
                 list({"real.png"})},
        WalkCase{"a nested editor chunk walks by the scene rules",
                 {{0x3D3D, {}, {{0x3D3E, QByteArray(4, '\0'), {}}, material({map1({name(cstr("n.png"))})})}}},
                 list({"n.png"})}),
    [](const ::testing::TestParamInfo<WalkCase> &info) { return "case" + std::to_string(info.index); });

TEST(Max3dsReader, FirstChunkOfTheEditorIsPassedOverWhateverItIs)
{
    // Both children are materials with a map 1 name, so position is the one thing that can decide
    // which name is found.
    Chunk editor{0x3D3D,
                 {},
                 {material({map1({name(cstr("hidden.png"))})}), material({map1({name(cstr("seen.png"))})})}};
    Chunk main{0x4D4D, {}, {{0x0002, QByteArray(4, '\0'), {}}, editor}};
    EXPECT_EQ(namesOf(main.bytes()), list({"seen.png"}));
}

TEST(Max3dsReader, FirstChunkIsTheMainChunkWhateverItsId)
{
    // The material hangs directly under the first chunk, with no editor chunk between, and its
    // name is still found.
    Chunk main{0x1234, {}, {{0xAFFF, {}, {map1({name(cstr("top.png"))})}}}};
    EXPECT_EQ(namesOf(main.bytes()), list({"top.png"}));
}

TEST(Max3dsReader, MissingOrEmptyFileGivesNoNames)
{
    testsupport::TempDir dir;
    EXPECT_TRUE(Max3dsReader(dir.file("absent.3ds")).textureFiles().isEmpty());
    EXPECT_TRUE(Max3dsReader(dir.write("empty.3ds", {})).textureFiles().isEmpty());
    EXPECT_TRUE(Max3dsReader(dir.path()).textureFiles().isEmpty()); // a folder
}

// Two named materials with an object between them. Damage to the second material therefore has a
// name before it that must survive.
QByteArray twoTextureFile()
{
    return testsupport::file3ds({material({map1({name(cstr("first.png"))})}),
                                 testsupport::box3ds("B", "M", 0, 0, 0, 1, 1, 1),
                                 material({colour(0xA020), map1({name(cstr("second.png"))})})});
}

// Overwrites a chunk's length, which follows the two-byte id as four bytes, lowest first; chunkAt
// is the offset of the id. A length of 1000 (0x3E8) is written as E8 03 00 00.
void putLength(QByteArray &file, int chunkAt, quint32 length)
{
    for (int i = 0; i < 4; ++i)
        file[chunkAt + 2 + i] = char((length >> (8 * i)) & 0xFF);
}

TEST(Max3dsReader, DamagedLengthsStopTheWalkWithTheNamesBefore)
{
    const QByteArray good = twoTextureFile();
    ASSERT_EQ(namesOf(good), list({"first.png", "second.png"}));
    // The id 0xAFFF is stored low byte first, hence "ffaf". The last match is the second material,
    // and the assertion below also rules out -1 for not found.
    const int secondMaterial = good.lastIndexOf(QByteArray::fromHex("ffaf"));
    ASSERT_GT(secondMaterial, 0);

    struct Damage
    {
        const char *label;
        quint32 length;
    };
    // A length counts the six header bytes, so 5 cannot be valid and 0 would leave a walk standing
    // on the same chunk. The two large values overflow a signed 32-bit sum or turn negative when
    // read as a signed number.
    for (const Damage &d : {Damage{"zero length", 0}, Damage{"below the header", 5},
                            Damage{"past the parent", 0x7FFFFFFF}, Damage{"largest length", 0xFFFFFFFF}}) {
        QByteArray file = good;
        putLength(file, secondMaterial, d.length);
        EXPECT_EQ(namesOf(file), list({"first.png"})) << d.label;
    }

    QByteArray longMain = good;
    // Unlike a bad length in a material, one that is too large on the main chunk must lose
    // nothing: the walk ends with the file.
    putLength(longMain, 0, quint32(good.size() + 1000));
    EXPECT_EQ(namesOf(longMain), list({"first.png", "second.png"})) << "main chunk longer than the file";
}

TEST(Max3dsReader, EveryTruncationGivesAPrefixOfTheNames)
{
    const QByteArray good = twoTextureFile();
    const QList<QByteArray> all = namesOf(good);
    testsupport::TempDir dir;
    for (int cut = 0; cut < good.size(); ++cut) {
        const QList<QByteArray> got = Max3dsReader(dir.write("cut.3ds", good.left(cut))).textureFiles();
        ASSERT_LE(got.size(), all.size()) << cut;
        // Whole names are compared, so a cut inside "second.png" has to drop that name and may not
        // return a shortened one.
        EXPECT_EQ(got, all.mid(0, got.size())) << "cut at " << cut;
    }
}

TEST(Max3dsReader, RandomCorruptionNeverReadsPastTheFile)
{
    // Run under the sanitizers: any over-read or hang shows there.
    const QByteArray good = twoTextureFile();
    testsupport::TempDir dir;
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    QRandomGenerator rng(30);
    for (int round = 0; round < 400; ++round) {
        QByteArray file = good;
        // One to four bytes are overwritten per round, as bounded(4) gives 0 to 3.
        const int flips = 1 + int(rng.bounded(4));
        for (int i = 0; i < flips; ++i)
            file[int(rng.bounded(file.size()))] = char(rng.bounded(256));
        const QList<QByteArray> got = Max3dsReader(dir.write("r.3ds", file)).textureFiles();
        // Which names come out is left open; a name just has to be shorter than the file it was
        // read from.
        for (const QByteArray &n : got)
            EXPECT_LT(n.size(), file.size());
    }
}

} // namespace
