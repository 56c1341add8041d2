#pragma once
// The workspace page whose 新建动画 takes a given node-model file and name
// without asking, or uploads a model file of one's own through the real
// node-model dialog; and an event pump for the page's tests.
#include <ModelAnimation.h>
#include <NodeModelListDialog.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListWidget>

// The node-model dialog whose file and up-axis questions are answered by
// the test.
class UploadDialog : public NodeModelListDialog
{
public:
    using NodeModelListDialog::NodeModelListDialog;
    QString nextFile;

protected:
    QString chooseUploadFile() override { return nextFile; }
    // The up axis the dialog offers first is taken.
    QString chooseUpAxis(const QString &, const QStringList &choices, int current) override
    {
        return choices.value(current);
    }
};

class SampleModelPage : public ModelAnimation
{
public:
    explicit SampleModelPage(const QString &name = QString()) : m_name(name) {}
    quint64 fileId = 0;
    // When set, 新建动画 uploads this file, takes its tile and accepts with
    // the name the dialog proposes (kept in proposedName).
    QString modelFile;
    QString proposedName;

protected:
    bool askNewAnimation(QString *name, quint64 *id, bool *byPart) override
    {
        if (!modelFile.isEmpty())
            return uploadModel(name, id, byPart);
        *name = m_name;
        *id = fileId;
        *byPart = false;
        return fileId != 0;
    }

private:
    bool uploadModel(QString *name, quint64 *id, bool *byPart)
    {
        UploadDialog dialog(this);
        dialog.nextFile = modelFile;
        dialog.show();
        dialog.SlotUploadModelClicked();
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("m_lvFile"));
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->toolTip() == QFileInfo(modelFile).fileName())
                list->setCurrentItem(list->item(i));
        dialog.accept();
        if (dialog.result() != QDialog::Accepted)
            return false;
        dialog.newAnimationInfo(*name, *id, *byPart);
        proposedName = *name;
        return true;
    }

    QString m_name;
};

inline void processEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}
