// The 4D window: adding and editing feature animations and the display settings.
#include "Sim4D.h"

#include "Sim4DWindowRows.h"
#include "Ui_Sim4D.h"

#include <AnimationMangerWgt.h>
#include <EdoTreeView.h>
#include <InstantPopupButton.h>
#include <KRVException.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <ModelTransaction.h>
#include <ModelViewer.h>
#include <QVTModel.h>
#include <SchedulePlan.h>
#include <ScheduleStateManager.h>
#include <SimDisplaySettingDlg.h>
#include <SimScheme.h>
#include <SimScreenShot.h>
#include <SimVideoRecording.h>

#include <json/json.h>

using sim4dwindow::projectTable;

namespace {

// The icon's file name is appended directly to this folder path, so the slash at the end has to
// stay.
const QString kIcons = QStringLiteral(":/Sim4DToolBar/Res/Pic/Sim4DToolBar/");

} // namespace

// -------------------------------------------------------------------- editing

QString Sim4D::commandNameOf(int featureType)
{
    // The position in this array is the feature type stored in feature_animation, so the order
    // belongs to the saved data: 3 gives ColorAnimation, and a name inserted in the middle would
    // shift the later types.
    static const char *const names[] = {"none", "TextAnimation", "PicAnimation", "ColorAnimation", "PathAnimation",
                                        "ShowHideAnimation"};
    // Keeps the index inside the six names; another name needs the upper bound raised with it.
    // Type 0 passes and gives "none", which is not the empty string returned here.
    if (featureType < 0 || featureType > 5)
        return QString();
    return QString::fromLatin1(names[featureType]);
}

// QString::asprintf writes a decimal point whatever the locale, so the commas can only be
// separators. A position of (1, 2.5, 0) becomes "1.000000,2.500000,0.000000" before the first
// underscore.
QString Sim4D::cameraText(const float p[3], const float u[3], const float d[3])
{
    return QString::asprintf("%f,%f,%f_%f,%f,%f_%f,%f,%f", double(p[0]), double(p[1]), double(p[2]), double(u[0]),
                             double(u[1]), double(u[2]), double(d[0]), double(d[1]), double(d[2]));
}

void Sim4D::slotAddOrEditAnimation(UINT64 featureAnimationId, UINT64 parentId, int featureType)
{
    SimScheme *scheme = currentScheme();
    ModelViewer *viewer = scheme ? scheme->currentViewer() : nullptr;
    if (!viewer)
        return;
    // An id of 0 has no row to look up, so the caller's type is used. For any other id the stored
    // type wins over the argument, which remains only when the row can't be found.
    if (featureAnimationId != 0) {
        const QVTTable table = projectTable(QStringLiteral("feature_animation"));
        const QVTRecord row = table.isNull() ? QVTRecord() : table.findByID64(featureAnimationId);
        if (!row.isNull())
            featureType = row.asInteger(QStringLiteral("feature_type"));
    }
    // executeCommand takes no ids, so they are left on the viewer as dynamic properties. They have
    // to be set before the command starts, and both are written on each call so that none remains
    // from the previous one.
    viewer->setProperty("featureAnimationId", featureAnimationId);
    viewer->setProperty("parentId", parentId);
    viewer->executeCommand(commandNameOf(featureType), viewer, 0);
}

void Sim4D::slotEditCameraAni(UINT64 featureAnimationId, const QDate &date)
{
    SimScheme *scheme = currentScheme();
    ModelViewer *viewer = scheme ? scheme->currentViewer() : nullptr;
    if (!viewer)
        return;
    const QVTTable table = projectTable(QStringLiteral("feature_animation"));
    QVTRecord row = table.isNull() ? QVTRecord() : table.findByID64(featureAnimationId);
    if (row.isNull())
        return;
    Json::Value root;
    {
        const std::string text = row.asString(QStringLiteral("key_frame")).toStdString();
        Json::Reader reader;
        // Empty or unreadable text, or JSON that is not an object, starts again from an empty
        // object, because the member access below needs one. The old text is then replaced when
        // the row is written.
        if (!reader.parse(text, root, true) || !root.isObject())
            root = Json::Value(Json::objectValue);
    }
    const vgx::CCamera *camera = viewer->viewer()->GetCamera();
    if (!camera)
        return;
    const vgx::CVec3f &p = camera->Position(), &u = camera->UpDirection(), &d = camera->Direction();
    const float pos[3] = {p.x, p.y, p.z}, up[3] = {u.x, u.y, u.z}, dir[3] = {d.x, d.y, d.z};
    // Works on a copy of the existing frames, so the frames of other dates and the other members
    // of the root are written back unchanged.
    Json::Value frames = root.isMember("keyFrame") && root["keyFrame"].isObject() ? root["keyFrame"]
                                                                                 : Json::Value(Json::objectValue);
    // The date is the key, so a day holds one camera frame: a second edit on 2024-03-05 replaces
    // the first, while 2024-03-06 adds another.
    frames[date.toString(QStringLiteral("yyyy-MM-dd")).toStdString()] = cameraText(pos, up, dir).toStdString();
    root["keyFrame"] = frames;
    Json::StyledWriter writer;
    row.setAsString(QStringLiteral("key_frame"), QString::fromStdString(writer.write(root)));
}

void Sim4D::slotDisplaySetting()
{
    // Every edit of the dialog goes straight into the tables: a transaction
    // of the main model, ended on OK, rolled back on Cancel and whenever
    // anything escapes the dialog.
    MirelProject *project = MirelProject::instance();
    bool accepted = false;
    bool orderChanged = false;
    {
        // The inner block closes the transaction's scope before the state manager and the signal's
        // receivers are reached.
        ModelTransaction transaction(project ? project->mainModel() : QVTModel());
        try {
            Sim4DModule::SimDisplaySettingDlg dialog(this);
            accepted = m_displaySettingRun ? m_displaySettingRun(dialog) : dialog.exec() == QDialog::Accepted;
            // Read here because the dialog is destroyed at the end of the try block.
            orderChanged = dialog.isOrderChanged();
            if (accepted)
                transaction.end();
            else
                transaction.rollback();
        } catch (const KRVException &e) {
            // Rolled back before the message is shown, so the transaction is not held open while
            // the user reads it.
            transaction.rollback();
            showInformation(e.message(), this);
            return;
        } catch (const std::exception &e) {
            transaction.rollback();
            showInformation(QString::fromLocal8Bit(e.what()), this);
            return;
        }
    }
    if (!accepted)
        return;
    // Marked before the signal, since directly connected slots run inside the emit and may already
    // ask the manager for states.
    ScheduleStateManager::instance()->setDirty();
    emit sigDisplaySettingChanged(orderChanged);
}

void Sim4D::slotStateStyleChanged(int mode)
{
    ui->m_stateStyle->setIcon(QIcon(kIcons + (mode != 0 ? QStringLiteral("Texture.png") : QStringLiteral("Solid.png"))));
    // Goes to the scheme of each opened simulation, not just the current one, so switching
    // simulations keeps the style in step with the icon.
    for (SimScheme *scheme : qAsConst(m_schemes))
        scheme->changeStateType(mode);
}
