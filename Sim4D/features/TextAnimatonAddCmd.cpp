/*
 * Keeps a text entity in the viewport in step with the dialog while a text animation is edited.
 * Changes in the dialog rebuild the entity, while placing moves the existing one and stores the
 * position in the dialog. On OK the dialog's content is written, so the entity serves as a preview
 * only.
 */
#include "TextAnimatonAddCmd.h"

#include "TextAnimatonAddDlg.h"

#include <MirelProject.h>
#include <TextEntity.h>
#include <vgx/CColor.h>

TextAnimatonAddCmd::TextAnimatonAddCmd() = default;

TextAnimatonAddCmd::~TextAnimatonAddCmd()
{
    if (m_dialog) {
        m_dialog->hide();
        // The dialog may still be emitting the signal that led here through slotFinish(), so it is
        // deleted later.
        m_dialog->deleteLater();
    }
}

int TextAnimatonAddCmd::OnExecuting()
{
    vgx::CCommand::OnExecuting();
    if (!m_dialog) {
        m_dialog = new TextAnimatonAddDlg;
        m_dialog->setWindowModality(Qt::ApplicationModal);
        // init() runs before the connections, so changes it makes to the form do not reach
        // slotTextChanged(); the explicit rebuildPreview() below shows the result once.
        m_dialog->init(m_context.featureAnimationId());
        connect(m_dialog, &QDialog::accepted, this, &TextAnimatonAddCmd::slotFinish);
        connect(m_dialog, &QDialog::rejected, this, &TextAnimatonAddCmd::slotFinish);
        connect(m_dialog, &TextAnimatonAddDlg::sigSetPos, this, &TextAnimatonAddCmd::slotSetPos);
        connect(m_dialog, &TextAnimatonAddDlg::sigChanged, this, &TextAnimatonAddCmd::slotTextChanged);
        rebuildPreview();
    }
    if (!m_dialog->isVisible())
        m_dialog->show();
    return 0;
}

TextEntity *TextAnimatonAddCmd::preview() const
{
    // The cast holds because rebuildPreview() puts a TextEntity there.
    return static_cast<TextEntity *>(m_preview.get());
}

void TextAnimatonAddCmd::rebuildPreview()
{
    if (!m_dialog)
        return;
    const QColor c = m_dialog->textColor();
    const vgx::CColor colour(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), 255);
    const QPointF pos = m_dialog->textPos();
    // The last colour has alpha 0, unlike the opaque text colour.
    replacePreview(new TextEntity(vgx::CVec2f(float(pos.x()), float(pos.y())), m_dialog->text().toStdWString(),
                                  float(m_dialog->textSize()), colour, vgx::CColor(255, 255, 255, 0)));
}

void TextAnimatonAddCmd::placeAt(const QPointF &place)
{
    if (!m_dialog)
        return;
    m_dialog->setTextPos(place);
    preview()->SetPos(vgx::CVec2f(float(place.x()), float(place.y())));
}

QWidget *TextAnimatonAddCmd::dialogWidget() const
{
    return m_dialog;
}

void TextAnimatonAddCmd::slotSetPos()
{
    rebuildPreview();
    m_placing = true;
}

void TextAnimatonAddCmd::slotTextChanged()
{
    rebuildPreview();
}

void TextAnimatonAddCmd::slotFinish()
{
    // 1 is QDialog::Accepted; a rejection skips the write but still ends the command.
    if (m_dialog && m_dialog->result() == 1) {
        FeatureAnimationEdit edit = m_context.editFrom(m_dialog);
        edit.setFixedContent(m_dialog->content());
        FeatureAnimationWriter::write(MirelProject::instance(), edit);
    }
    m_context.endCommand(); // deletes this command
}
