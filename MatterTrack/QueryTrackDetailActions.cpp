/*
 * Puts the detail and print buttons into the visible rows of the component grid, copies the view
 * settings to and from their dialog, and turns components into QR labels that are printed or saved
 * as image files. Row buttons carry the component id in their "ID" property, and the click slots
 * read it back to open the detail or print one label. Batch export and single print share one
 * path: build the key, let the QR widget check it, fill the label dialog, then grab its print area
 * as an image. Column positions, view flags and label lines come from the data manager, which the
 * caller owns.
 */
#include "QueryTrackDetailActions.h"

#include "GuardedSlot.h"
#include "MatterViewSetting.h"
#include "PrintEdoInfoDialog.h"
#include "QrLabelFiles.h"
#include "QrLabelPrinter.h"
#include "QueryTrackDetailDataMgr.h"
#include "TrackLabelContent.h"
#include "TrackTables.h"

#include <EdoManager.h>
#include <KRVMessages.h>
#include <MirelProject.h>
#include <ProductConfig.h>
#include <QRWidget.h>
#include <QVTCustomRowNode.h>
#include <QVTDataSourceModel.h>
#include <QVTRecordList.h>
#include <QVTTableView.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QLayout>
#include <QPointer>
#include <QPushButton>

namespace {

// Returning a reference to the local static lets the public setter and the export share one
// function object. While it is empty, the export opens the real folder dialog.
std::function<QString()> &folderChooser()
{
    static std::function<QString()> f;
    return f;
}

std::function<int(PrintEdoInfoDialog &)> &labelDialogRunner()
{
    static std::function<int(PrintEdoInfoDialog &)> f;
    return f;
}

// Gives back a dialog result code, so an installed runner must return QDialog::Accepted for the
// label to go on to the printer or the file.
int runLabelDialog(PrintEdoInfoDialog &dialog)
{
    return labelDialogRunner() ? labelDialogRunner()(dialog) : dialog.exec();
}

// During an export the dialog is shown for one label only, so the steps a show would trigger are
// done by hand: polish for fonts and styles, then the pending layout, then the print area's size.
// Grabbing earlier could catch the geometry of the previous label.
QImage labelImage(PrintEdoInfoDialog &dialog)
{
    dialog.ensurePolished();
    if (dialog.layout())
        dialog.layout()->activate();
    dialog.m_pPrintArea->adjustSize();
    dialog.m_pPrintArea->repaint();
    // The size of -1 by -1 makes grab take the widget's full extent from the given corner.
    return dialog.m_pPrintArea->grab(QRect(QPoint(0, 0), QSize(-1, -1))).toImage();
}

QString projectIdText()
{
    return MirelProject::instance() ? MirelProject::instance()->projectIdText() : QString();
}

// Gives a null record for a missing table or id 0, so callers test isNull() instead of checking
// the id first.
QVTRecord byId(const QString &table, quint64 id)
{
    const QVTTable t = TrackTables::table(table);
    return t.isNull() || id == 0 ? QVTRecord() : t.locate(QStringLiteral("id"), QVariant::fromValue<quint64>(id));
}

} // namespace

// Keeps a reference, so the data manager must outlive this object.
QueryTrackDetailActions::QueryTrackDetailActions(QueryTrackDetailDataMgr &data) : m_data(data) {}

QueryTrackDetailActions::~QueryTrackDetailActions() = default;

// The button starts without a parent; setIndexWidget later hands it to the view.
QPushButton *QueryTrackDetailActions::rowButton(const QString &text, quint64 id)
{
    auto *b = new QPushButton(text);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(9);
    b->setFont(font);
    b->setStyleSheet(QStringLiteral("QPushButton{background-color: rgb(255, 255, 255); color: rgb(51, 153, 255); "
                                    "border: none;} QPushButton:hover{background-color: rgb(224, 237, 210);}"));
    b->setProperty("ID", QVariant::fromValue<quint64>(id));
    return b;
}

// Keeps buttons only in the rows now in view, so it has to run again after a scroll, a sort or a
// change of rows. For example, when the view moves from rows 10–30 to 15–35, the buttons of 10–14
// are freed and reused in 31–35, while 15–30 keep theirs.
void QueryTrackDetailActions::placeRowButtons(QVTDataSourceModel *model, QVTTableView *view)
{
    const int detailColumn = m_data.detailColumn(), qrColumn = m_data.qrColumn();
    if (!model || !view || detailColumn < 1 || qrColumn < 1 || qrColumn >= model->columnCount())
        return;
    const int rows = model->rowCount();
    // With no rows the range stays empty (0 to -1), so both placing loops do nothing.
    int first = rows, last = -1;
    if (rows > 0) {
        const int height = view->viewport()->height();
        first = view->indexAt(QPoint(1, 1)).row();
        // Probes just inside the bottom edge: a height of 300 gives y = 298, and a very small one
        // falls back to 1. If the rows end above that point the index is invalid and the last row
        // is used.
        last = view->indexAt(QPoint(1, std::max(1, height - 2))).row();
        if (first < 0)
            first = 0;
        if (last < 0)
            last = rows - 1;
    }
    // Buttons of rows that left the view move to rows that came in: a
    // scroll creates and deletes no widgets.
    QList<QPointer<QPushButton>> spare[2];
    QList<QPersistentModelIndex> kept;
    // Persistent indexes follow their cells through sorts and inserts. One whose row was removed
    // has become invalid and leads to no widget any more, so it just drops out of the list.
    for (const QPersistentModelIndex &cell : qAsConst(m_buttonCells)) {
        if (!cell.isValid())
            continue;
        if (cell.row() >= first && cell.row() <= last) {
            kept.append(cell);
            continue;
        }
        QPointer<QPushButton> b = qobject_cast<QPushButton *>(view->indexWidget(cell));
        view->setIndexWidget(cell, nullptr);
        if (b) {
            // The view let go of it with a deferred delete; taken back.
            QCoreApplication::removePostedEvents(b, QEvent::DeferredDelete);
            // "kind" is the index into spare, 0 for detail and 1 for print. Keeping them apart
            // matters because a reused button keeps its caption and its click connection.
            spare[b->property("kind").toInt()].append(b);
        }
    }
    m_buttonCells = kept;
    bool moved = false;
    const auto place = [&](int row, int column, const QString &text, int kind) {
        // The grid model keeps the row-number column, so grid and model columns agree.
        const QModelIndex index = model->index(row, column);
        QVTCustomRowNode *node = model->rowNode(index);
        if (!index.isValid() || !node)
            return;
        const QVariant id = QVariant::fromValue<quint64>(node->record().asUInt64(QStringLiteral("id")));
        if (QWidget *w = view->indexWidget(index)) {
            // Same cell, maybe another row after a sort: the button follows it.
            w->setProperty("ID", id);
            return;
        }
        QPushButton *b = nullptr;
        while (!b && !spare[kind].isEmpty())
            b = spare[kind].takeLast();
        if (b) {
            b->setProperty("ID", id);
        } else {
            b = rowButton(text, id.toULongLong());
            b->setProperty("kind", kind);
            // Connected only on creation. Connecting again on reuse would make one click run the
            // slot several times.
            if (kind == 0)
                connect(b, &QPushButton::clicked, this, &QueryTrackDetailActions::slotShowDetail);
            else
                connect(b, &QPushButton::clicked, this, &QueryTrackDetailActions::slotPrintEdoQR);
        }
        view->setIndexWidget(index, b);
        m_buttonCells.append(QPersistentModelIndex(index));
        moved = true;
    };
    for (int r = first; r <= last; ++r)
        place(r, detailColumn, tr("详情"), 0);
    for (int r = first; r <= last; ++r)
        place(r, qrColumn, tr("打印"), 1);
    // Buttons without a new cell had their pending delete cancelled above, so it has to be
    // requested again or they would linger in the viewport.
    for (auto &list : spare)
        for (const QPointer<QPushButton> &b : qAsConst(list))
            if (b)
                b->deleteLater();
    // Each new index widget asks for a delayed relayout, which paints the
    // whole view a second time; settled now, before the next paint.
    if (moved)
        view->doItemsLayout();
}

void QueryTrackDetailActions::applyViewSetting(const MatterViewSetting &dialog)
{
    m_data.showPlanFinish = dialog.isPlanDateShown();
    m_data.showRealFinish = dialog.isRealDateShown();
    m_data.showTracker = dialog.isTrackerShown();
}

// The dialog is loaded with the current flags first, so accepting it untouched changes nothing. On
// cancel the flags stay as they were, and false tells the caller so.
bool QueryTrackDetailActions::runViewSetting(MatterViewSetting &dialog)
{
    dialog.setPlanDateShown(m_data.showPlanFinish);
    dialog.setRealDateShown(m_data.showRealFinish);
    dialog.setTrackerShown(m_data.showTracker);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    applyViewSetting(dialog);
    return true;
}

void QueryTrackDetailActions::setFolderChooser(std::function<QString()> chooser)
{
    folderChooser() = std::move(chooser);
}

void QueryTrackDetailActions::setLabelDialogRunner(std::function<int(PrintEdoInfoDialog &)> runner)
{
    labelDialogRunner() = std::move(runner);
}

namespace {

// A label as the messages name it: its component or plan, and its element.
QString labelName(const QString &base, quint64 edoId)
{
    if (edoId == 0)
        return QStringLiteral("“%1”").arg(base);
    // The translation context is given by name because a free function has no tr(). Base "A" with
    // element 7 reads “A”（图元 7）.
    return QCoreApplication::translate("QueryTrackDetailDataMgr", "“%1”（图元 %2）").arg(base).arg(edoId);
}

} // namespace

// A Multi component gives one label named after its plan, and a Single one gives a label per
// element, so three elements make three labels. Other types give none here, although printLabel
// also accepts "None".
void QueryTrackDetailActions::exportQrCodes(const QVTRecordList &rows)
{
    MatterTrackSlots::guarded(nullptr, [&] {
        const QString folder = folderChooser()
                                   ? folderChooser()()
                                   : QFileDialog::getExistingDirectory(nullptr, tr("选取路径"), QString(),
                                                                       QFileDialog::ShowDirsOnly);
        if (folder.isEmpty())
            return;
        // Emptied at the start of each run, so names left by an earlier export or print do not
        // carry over.
        g_lastPrintPropertyNames.clear();
        QrLabelFiles::Writer writer(folder);
        bool first = true;
        // The first label is shown and chooses the lines; later ones reuse
        // them, drawn by the same dialog filled again.
        PrintEdoInfoDialog dialog(true, nullptr);
        // Labels whose code cannot be made or read at the printed size: not
        // written, and named in the message.
        QStringList refused;
        // Returns false only when the label dialog is not accepted, which ends the whole export
        // without a message. That can happen only before the first save, so no file has been
        // written by then. A refused label returns true and the loop goes on.
        const auto label = [&](const QString &key, const QVector<QPair<QString, QString>> &lines, quint64 edoId,
                               const QString &base) {
            dialog.setQRCode(projectIdText(), key);
            const QString problem = dialog.qrWidget()->problem();
            if (!problem.isEmpty()) {
                refused.append(labelName(base, edoId) + QStringLiteral("：") + problem);
                return true;
            }
            // While first is true the lines are filled without the last selection. A refused label
            // leaves first set, so the dialog appears for the first label whose code is usable.
            dialog.m_bUseLastSelection = !first;
            dialog.setPrintInfo(lines, edoId);
            if (first) {
                dialog.m_bUseLastSelection = true;
                if (runLabelDialog(dialog) != QDialog::Accepted)
                    return false;
                first = false;
            }
            writer.save(labelImage(dialog), QrLabelFiles::fileBase(base));
            return true;
        };
        for (int i = 0; i < rows.count(); ++i) {
            QVector<QPair<QString, QString>> lines;
            const QVTRecord row = rows.records(i);
            if (!QueryTrackDetailDataMgr::labelLines(row, lines))
                continue;
            const QVTRecord d = byId(QStringLiteral("matter_track_detail"), row.id64());
            if (d.isNull())
                continue;
            const QString key = QrLabelFiles::trackingKey(d.asUInt64(QStringLiteral("matter_track_id")), d.id64());
            const QString type = d.asString(QStringLiteral("type"));
            if (type == QLatin1String("Multi")) {
                const QVTRecord plan = byId(QStringLiteral("matter_track"), d.asUInt64(QStringLiteral("matter_track_id")));
                if (!label(key, lines, 0, plan.asString(QStringLiteral("name"))))
                    return;
            } else if (type == QLatin1String("Single")) {
                const QVTRecordList edos = d.detailRecords(QStringLiteral("matter_track_detail_edo"));
                for (int e = 0; e < edos.count(); ++e) {
                    const QVTRecord edo = edos.records(e);
                    const quint64 edoId = edo.asUInt64(QStringLiteral("edo_id"));
                    const QString elementKey =
                        QrLabelFiles::elementKey(key, edoId, edo.asString(QStringLiteral("pxm_key")));
                    if (!label(elementKey, lines, edoId, d.asString(QStringLiteral("name"))))
                        return;
                }
            }
        }
        if (refused.isEmpty()) {
            showPrompt(writer.summary(), !writer.failed().isEmpty(), nullptr);
            return;
        }
        // Refused labels come first, one per line. The writer's summary is added only if some
        // files also failed to save.
        QString text = tr("以下标签的二维码无法生成或扫描，未导出:") + QLatin1Char('\n') + refused.join(QLatin1Char('\n'));
        if (!writer.failed().isEmpty())
            text += QLatin1Char('\n') + writer.summary();
        showPrompt(text, true, nullptr);
    });
}

// The label's lines come from the temporary table's row, while key, type and elements come from
// the stored component, so both must be found.
void QueryTrackDetailActions::printLabel(quint64 detailId)
{
    const QVTRecord row = m_data.tempTable().findByID64(detailId);
    if (row.isNull())
        return;
    const QVTRecord d = byId(QStringLiteral("matter_track_detail"), detailId);
    if (d.isNull())
        return;
    QString key = QrLabelFiles::trackingKey(d.asUInt64(QStringLiteral("matter_track_id")), d.id64());
    const QString type = d.asString(QStringLiteral("type"));
    quint64 edoId = 0;
    if (type == QLatin1String("Single")) {
        const QVTRecordList edos = d.detailRecords(QStringLiteral("matter_track_detail_edo"));
        // Only the first element is printed, and it must exist in the loaded model. A Single
        // component without elements keeps the plain tracking key and element id 0.
        if (!edos.isEmpty()) {
            const QVTRecord edo = edos.records(0);
            edoId = edo.asUInt64(QStringLiteral("edo_id"));
            const EdoManager *manager = EdoManager::instance();
            if (!manager || !manager->getEdo(edoId)) {
                showPrompt(tr("关联图元不存在,无法打印!"), false, nullptr);
                return;
            }
            key = QrLabelFiles::elementKey(key, edoId, edo.asString(QStringLiteral("pxm_key")));
        }
    } else if (type != QLatin1String("Multi") && type != QLatin1String("None")) {
        return;
    }
    g_lastPrintPropertyNames.clear();
    PrintEdoInfoDialog dialog(false, nullptr);
    dialog.setQRCode(projectIdText(), key);
    // Checked before the dialog opens, so the user is not asked to choose lines for a label that
    // cannot be printed.
    const QString problem = dialog.qrWidget()->problem();
    if (!problem.isEmpty()) {
        showPrompt(tr("%1 的标签无法打印：%2").arg(labelName(d.asString(QStringLiteral("name")), edoId), problem), true,
                   nullptr);
        return;
    }
    QVector<QPair<QString, QString>> lines;
    QueryTrackDetailDataMgr::labelLines(row, lines);
    dialog.setPrintInfo(lines, edoId);
    if (runLabelDialog(dialog) != QDialog::Accepted)
        return;
    const QImage image = labelImage(dialog);
    if (QrLabelPrinter::print(QPixmap::fromImage(image)) == QrLabelPrinter::Result::Failed)
        showPrompt(tr("打印失败!"), true, nullptr);
}

// The id is read at click time because a button may have moved to another row since it was made.
// sender() is null on a direct call, which then does nothing.
void QueryTrackDetailActions::slotPrintEdoQR()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const quint64 id = button->property("ID").toULongLong();
    MatterTrackSlots::guarded(nullptr, [&] { printLabel(id); });
}

void QueryTrackDetailActions::slotShowDetail()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    const quint64 id = button->property("ID").toULongLong();
    MatterTrackSlots::guarded(nullptr, [&] {
        // Without a product configuration the detail is requested with an empty service URL.
        const ProductConfig *config = ProductConfig::instance();
        m_data.showDetail(id, config ? config->collaborationServiceUrl() : QString());
    });
}
