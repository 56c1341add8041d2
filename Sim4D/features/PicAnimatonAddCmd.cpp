/*
 * Shows the dialog of a picture animation together with a live preview, and stores the picture
 * when the dialog is accepted. Changes in the dialog pass through updatePreview; after slotSetPos
 * the base class feeds mouse positions to placeAt until a left press. slotFinish copies the file
 * and writes the row, then ends the command.
 */
#include "PicAnimatonAddCmd.h"

#include "FeaturePictureFiles.h"
#include "PicAnimatonAddDlg.h"

#include <Global.h>
#include <MessageBoxes.h>
#include <MirelProject.h>
#include <PictureEntity.h>
#include <Singleton.h>

PicAnimatonAddCmd::PicAnimatonAddCmd() = default;

PicAnimatonAddCmd::~PicAnimatonAddCmd()
{
    if (m_dialog) {
        m_dialog->hide();
        // Deferred because slotFinish ends the command from within one of the dialog's own
        // signals.
        m_dialog->deleteLater();
    }
}

int PicAnimatonAddCmd::OnExecuting()
{
    vgx::CCommand::OnExecuting();
    if (!m_dialog) {
        m_dialog = new PicAnimatonAddDlg;
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->init(m_context.featureAnimationId());
        connect(m_dialog, &QDialog::accepted, this, &PicAnimatonAddCmd::slotFinish);
        connect(m_dialog, &QDialog::rejected, this, &PicAnimatonAddCmd::slotFinish);
        connect(m_dialog, &PicAnimatonAddDlg::sigSetPos, this, &PicAnimatonAddCmd::slotSetPos);
        connect(m_dialog, &PicAnimatonAddDlg::sigChanged, this, &PicAnimatonAddCmd::slotChanged);
        updatePreview();
    }
    if (!m_dialog->isVisible())
        m_dialog->show();
    return 0;
}

PictureEntity *PicAnimatonAddCmd::preview() const
{
    // The cast holds because updatePreview is the place that creates the preview, and it creates a
    // PictureEntity.
    return static_cast<PictureEntity *>(m_preview.get());
}

void PicAnimatonAddCmd::updatePreview()
{
    if (!m_dialog)
        return;
    const QPointF pos = m_dialog->picturePos();
    const vgx::CVec2f at(float(pos.x()), float(pos.y()));
    const std::wstring file = m_dialog->pictureFile().toStdWString();
    // An existing preview is changed in place, so it stays in the viewport; only the first call
    // has to create and add one.
    if (m_preview) {
        preview()->SetData(at, file, m_dialog->pictureWidth(), m_dialog->pictureHeight());
        markDirty();
    } else {
        replacePreview(new PictureEntity(at, file, m_dialog->pictureWidth(), m_dialog->pictureHeight(), 50));
    }
}

void PicAnimatonAddCmd::placeAt(const QPointF &place)
{
    if (!m_dialog)
        return;
    // The dialog keeps the position that is saved later; the preview merely follows it.
    m_dialog->setPicturePos(place);
    preview()->SetPos(vgx::CVec2f(float(place.x()), float(place.y())));
}

QWidget *PicAnimatonAddCmd::dialogWidget() const
{
    return m_dialog;
}

void PicAnimatonAddCmd::slotSetPos()
{
    // The preview has to exist before placing starts, as mouse moves are ignored without one.
    updatePreview();
    m_placing = true;
}

void PicAnimatonAddCmd::slotChanged()
{
    updatePreview();
}

void PicAnimatonAddCmd::slotFinish()
{
    if (m_dialog && m_dialog->result() == 1) {
        FeatureAnimationEdit edit = m_context.editFrom(m_dialog);
        const QString appDir = Singleton<Global>::instance()->projectAppDir;
        const QString file = m_dialog->pictureFile();
        const PicAnimatonAddDlg *dialog = m_dialog;
        QString error;
        // The copy is named after the row id, for example 42.png, so it can only be made once the
        // writer supplies the row. The lambda refers to locals by reference and must not be kept
        // beyond this slot.
        edit.content = [&](const QVTRecord &row, Json::Value &out) {
            const QString name = FeaturePictureFiles::copyName(row.id64(), file);
            if (!FeaturePictureFiles::copyIn(appDir, file, name, &error))
                return false;
            // The content records the copy's name, not the path the user chose.
            out = dialog->content(name);
            return true;
        };
        const QVTRecord written = FeatureAnimationWriter::write(MirelProject::instance(), edit);
        if (written.isNull() && !error.isEmpty()) {
            // The copy failed: nothing is written and the dialog stays.
            m_dialog->setResult(0);
            showWarning(error, m_dialog);
            return;
        }
    }
    m_context.endCommand(); // deletes this command
}
