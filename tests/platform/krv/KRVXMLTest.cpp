/*
 * Parses small XML texts and checks how string and boolean settings are looked up below an element
 * and when the caller's default is returned. A shared helper hands each test the first element
 * under the root.
 */
#include "KRVXML.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

// The document belongs to the caller, so that it outlives the element returned from it.
QDomElement firstChildOfRoot(QDomDocument &doc, const QString &xml)
{
    EXPECT_TRUE(doc.setContent(xml));
    return doc.documentElement().firstChildElement();
}

TEST(KRVXML, ReadsChildElementsThenAttributes)
{
    QDomDocument doc;
    const QDomElement e = firstChildOfRoot(doc,
        "<root><config Version=\"2.0\" Name=\"attr\"><Name>元素</Name><Empty/></config></root>");
    // Name exists both as child and as attribute, and the child wins.
    EXPECT_EQ(readStrFromXML(e, "Name", "d"), QString("元素"));
    EXPECT_EQ(readStrFromXML(e, "Version", "d"), QString("2.0"));
    // An element that is present but empty gives an empty string; the default is kept for names
    // that are missing.
    EXPECT_EQ(readStrFromXML(e, "Empty", "d"), QString());
    EXPECT_EQ(readStrFromXML(e, "Missing", "d"), QString("d"));
    EXPECT_EQ(readStrFromXML(QDomElement(), "Name", "d"), QString("d"));
}

TEST(KRVXML, BooleanTable)
{
    struct Case
    {
        const char *text;
        // Each recognised word is paired with the opposite fallback, so a result that merely
        // echoes the fallback fails. Unknown and empty texts must return the fallback itself.
        bool fallback, expected;
    } cases[] = {
        {"true", false, true}, {"TRUE", false, true}, {"1", false, true},  {"yes", false, true},
        {"false", true, false}, {"0", true, false},   {"No", true, false}, {"maybe", true, true},
        {"maybe", false, false}, {"", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QDomDocument doc;
        const QDomElement e = firstChildOfRoot(doc, QString("<r><c><Flag>%1</Flag></c></r>").arg(c.text));
        EXPECT_EQ(readBoolFromXML(e, "Flag", c.fallback), c.expected);
    }
    QDomDocument doc;
    const QDomElement e = firstChildOfRoot(doc, "<r><c/></r>");
    EXPECT_TRUE(readBoolFromXML(e, "Flag", true));
}

} // namespace
