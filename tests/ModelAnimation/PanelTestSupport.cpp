/*
 * Helpers for panel tests: they bind visual nodes to the document and imitate a user's typing and
 * slider drags.
 */
#include "PanelTestSupport.h"

#include <VisualNodeAni.h>

#include <QLineEdit>
#include <QSlider>
#include <QTest>

void PanelFixture::TearDown()
{
    DocumentFixture::TearDown();
    // The map is emptied before the references in elements are dropped, so it does not outlast the
    // nodes.
    doc->rebuildNodeMap({});
    elements.clear();
}

AniNodePtr PanelFixture::addElement(uint32_t objectId)
{
    vgx::CRefPtr<vgx::CVisualNode> node(new VisualNodeAni);
    node->Tag().SetObjID(objectId);
    elements.push_back(node);
    AniNodeList nodes;
    // The map is rebuilt from the full list, earlier elements included.
    for (const auto &e : elements)
        nodes.emplace_back(e.get());
    doc->rebuildNodeMap(nodes);
    return AniNodePtr(node.get());
}

void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void replaceText(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    field->insert(text);
}

void dragSlider(QSlider *slider, std::initializer_list<int> values)
{
    // While the slider is down, setValue() also emits sliderMoved.
    slider->setSliderDown(true);
    for (int v : values)
        slider->setValue(v);
    slider->setSliderDown(false);
}
