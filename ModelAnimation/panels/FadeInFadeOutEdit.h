#pragma once

#include "AnimationEditBasic.h"
#include <AniActionKinds.h>
#include "PanelForm.h"

#include <QMainWindow>

#include <utility>
#include <vector>

class QLineEdit;
class QSlider;

// Property panel of a fade: the start and end transparency in percent
// (0 % opaque). One class for both kinds; FadeInEdit and FadeOutEdit fix
// the kind it accepts.
class FadeInFadeOutEdit : public QMainWindow, public AnimationEditBasic
{
    Q_OBJECT
public:
    FadeInFadeOutEdit(int aniType, QWidget *parent = nullptr);
    ~FadeInFadeOutEdit() override;

    void setAniAction(AniAction *action) override;

    // Opacity (0..255, 255 opaque) and percent shown, both in integers.
    static int percentOf(int value) { return (255 - value) * 100 / 255; }
    static int valueOf(int percent) { return (100 - percent) * 255 / 100; }

    QSlider *startSlider() const { return m_pairs[0].second; }
    QSlider *endSlider() const { return m_pairs[1].second; }
    QLineEdit *startEdit() const { return m_pairs[0].first; }
    QLineEdit *endEdit() const { return m_pairs[1].first; }
    const PanelForm &form() const { return m_form; }

signals:
    void sigAppendRelationNode();
    void sigRemoveRelationNode();

public slots:
    void SlotStartTransparencyChanged(int value);
    void SlotEndTransparencyChanged(int value);
    void SlotStartTransReleased();
    void SlotEndTransReleased();
    void SlotStartTextEdited();
    void SlotEndTextEdited();

private:
    // Writes the end (0 start, 1 end) as the percent, the other end kept.
    void write(int end, int percent, bool preview);
    void textEdited(int end);

    PanelForm m_form;
    std::vector<std::pair<QLineEdit *, QSlider *>> m_pairs;
};

class FadeInEdit : public FadeInFadeOutEdit
{
    Q_OBJECT
public:
    explicit FadeInEdit(QWidget *parent = nullptr) : FadeInFadeOutEdit(AniKindFadeIn, parent) {}
};

class FadeOutEdit : public FadeInFadeOutEdit
{
    Q_OBJECT
public:
    explicit FadeOutEdit(QWidget *parent = nullptr) : FadeInFadeOutEdit(AniKindFadeOut, parent) {}
};
