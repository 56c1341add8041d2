#pragma once
// The 4D window over a template project, its panels and schemes replaced by
// stand-ins that write every call the window makes into one log.
#include "SchemeFixture.h"

#include <Sim4D.h>
#include <SimScheme.h>

#include <QAction>
#include <QStringList>
#include <QWidget>

#include <memory>

class ModelViewer;

// The window's calls, one line each ("scheme 7 showAtTime 1583...",
// "costCurve scope 2020-03-02 2020-03-08", ...).
struct CallLog
{
    QStringList lines;
    void add(const QString &line) { lines << line; }
    QStringList matching(const QString &prefix) const;
    void clear() { lines.clear(); }
};

class FakeScheme : public SimScheme
{
    Q_OBJECT
public:
    FakeScheme(UINT64 id, CallLog &log);
    ~FakeScheme() override;

    // A viewport of the scheme: its toggle action (and a viewer when asked).
    void addFakeViewer(UINT64 viewerId, bool withViewer = false);
    ModelViewer *fakeViewer() const { return m_viewer.get(); }
    QList<qint64> ticks;

    QMap<UINT64, QAction *> viewerActions() const override { return m_actions; }
    ModelViewer *currentViewer() const override;
    void setCurrentViewer(UINT64 id) override;
    void focusCurrentViewer() override;
    void showAtTime(qint64 time) override;
    void showViewerAtTime(UINT64 id, qint64 time) override;
    void tick(qint64 time) override;
    void beginSimulation() override;
    void endSimulation() override;
    void changeStateType(int type) override;
    void refreshAfterSync() override;
    void saveLayout() override;
    void slotDeleteViewer(UINT64 id) override;
    UINT64 slotCopyViewer(UINT64 id) override;
    void slotViewerPropertySetting(UINT64 id) override;
    UINT64 slotNewerSimulationViewer() override;
    void slotChangeViewPoint(vgx::EnViewPoint vp, int index) override;

    UINT64 nextNewViewer = 0;

private:
    void log(const QString &what) const;
    CallLog &m_log;
    QMap<UINT64, QAction *> m_actions;
    std::unique_ptr<ModelViewer> m_viewer;
    UINT64 m_current = 0;
};

// The element-quantity page stand-in carries the signal the window
// connects by name.
class FakeQuantityPage : public QWidget
{
    Q_OBJECT
signals:
    void sigDateTypeChanged(int index);
};

// The panels of the window writing to the log.
Sim4DPanels fakePanels(CallLog &log);

class WindowFixture : public SchemeFixture
{
protected:
    void TearDown() override;

    // Made and initialised; the schemes are FakeSchemes (prepare is called
    // on each as it is made, before the window reads its actions).
    Sim4D *makeWindow();
    FakeScheme *scheme(UINT64 simulationId) const;
    static QAction *menuAction(class InstantPopupButton *button, const QString &text);
    // As a click in the button's popped-up menu: the action is triggered
    // and the button reports it (it does so only while its menu is open).
    static void choose(class InstantPopupButton *button, QAction *action);
    std::function<void(FakeScheme *)> prepare;
    CallLog log;
    std::unique_ptr<Sim4D> window;
};
