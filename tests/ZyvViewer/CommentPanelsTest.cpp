/*
 * Covers the panels for comments, schemes, node models and project files, which share a grid with
 * link buttons in its cells. Comment and scheme links open a popup that lists attachments; file
 * links hand a product page address to a URL opener, which the fixture replaces with a recorder.
 * Tests add records, show a panel and call init, then click links, choose filters or emit the
 * synchronisation signal that makes a panel read its tables again. The popup belongs to a host
 * window set by the fixture, and its visibility flag is static, so both are reset after each test.
 */
#include "CommentsDescription.h"
#include "CommentsManagerWgt.h"
#include "ControlShot.h"
#include "CustomComboBox.h"
#include "CustomDateWidget.h"
#include "Global.h"
#include "HeaderSector.h"
#include "IntegrationTables.h"
#include "LoopbackHttpServer.h"
#include "MessageBoxes.h"
#include "NodeModelManagerWgt.h"
#include "ProjectFileManagerWgt.h"
#include "RecordFilters.h"
#include "SchemeManagerWgt.h"
#include "SchemeStatusList.h"
#include "SyncServer.h"
#include "TableFixture.h"
#include "TempDir.h"
#include "TransBackgroundTableView.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// The comment and scheme tables with a few records, a loopback product
// service for the popups' thumbnail requests, a window for the popups.
class CommentPanels : public ::testing::Test
{
protected:
    // Everything a panel may reach for is in place before a test creates one: the settings, the
    // tables, the opener and a visible host window.
    void SetUp() override
    {
        HeaderSector::registerWithGrids();
        setMessageBoxesUnattended(true);
        Global *g = Global::instance();
        // File and service access is pointed at the fixture's own temporary directory and loopback
        // server, so the tests need neither a project folder nor a network.
        g->projectAppDir = tmp.path() + "/";
        g->productServiceUrl = server.baseUrl() + "mirel/";
        g->cloudDomain = QStringLiteral("https://cloud.example.test");
        g->token = QStringLiteral("Bearer tok");
        marks = m.addTable("virtual_zyv_integration_mark",
                           {{"description", qdtString}, {"sys_creator_name", qdtString},
                            {"sys_create_time", qdtString}, {"file_name", qdtString}, {"file_id", qdtString},
                            {"edo_id", qdtString}, {"edo_name", qdtString}});
        schemes = m.addTable("virtual_scheme_integration",
                             {{"name", qdtString}, {"category_id", qdtInteger}, {"category_name", qdtString},
                              {"level_id", qdtInteger}, {"level", qdtString}, {"responsible_id", qdtInteger},
                              {"responsible_name", qdtString}, {"plan_finish_time", qdtString},
                              {"status", qdtString}, {"remark", qdtString}, {"edo_id", qdtString},
                              {"edo_name", qdtString}, {"file_name", qdtString}, {"file_id", qdtString}});
        nodeModels = m.addTable("virtual_node_model_integration",
                                {{"node_model_file_id", qdtUInt64}, {"file_name", qdtString},
                                 {"file_creator_name", qdtString}, {"type", qdtString}, {"size", qdtInt64},
                                 {"edo_name", qdtString}, {"edo_id", qdtString}});
        projectFiles = m.addTable("virtual_project_file",
                                  {{"file_id", qdtString}, {"file_name", qdtString}, {"creator_name", qdtString},
                                   {"size", qdtInt64}, {"create_time", qdtString}, {"edo_name", qdtString},
                                   {"edo_id", qdtString}});
        m.ready();
        // Serves the four tables by name through the captured fixture; any other name gives a null
        // table.
        setIntegrationTableSource([this](const QString &name) {
            for (QVTTable t : {marks, schemes, nodeModels, projectFiles})
                if (t.name() == name)
                    return t;
            return QVTTable();
        });
        // Keeps the arguments of each request and reports success, so a clicked link leaves a
        // trace in openedUrls instead of starting a browser.
        recordfilters::setUrlOpener([this](const QString &, const QStringList &args) {
            openedUrls << args;
            return true;
        });
        host.resize(1500, 900);
        host.show();
        CommentsDescription::setHost(&host);
    }
    // The opener and the table source capture this, and the popup host is a member, so all three
    // are withdrawn while the fixture still exists. The visible flag is cleared because a test may
    // end with a popup open, and a flag left set would stop the next test's links from working by
    // keyboard.
    void TearDown() override
    {
        recordfilters::setUrlOpener({});
        CommentsDescription::setHost(nullptr);
        CommentsDescription::s_bVisible = false;
        SortableHeaderWidget::setMaker(nullptr);
        setIntegrationTableSource({});
        ComponentWidgetBase::s_mapWidgets.clear();
    }
    // Names are joined with "?" and ids with ";". Both lists are passed in as text, so a test can
    // make them differ in length or end in a separator.
    void addMark(quint64 id, const QString &text, const QString &names, const QString &ids)
    {
        m.add(marks, id,
              {{"description", text}, {"sys_creator_name", "李四"}, {"sys_create_time", "2024-05-02 09:30:00"},
               {"file_name", names}, {"file_id", ids}, {"edo_id", QString::number(id)}, {"edo_name", "梁"}});
    }
    // Each scheme names two files, but only id 1 has two file ids. The others have one, which
    // makes their attachment lists inconsistent.
    void addScheme(quint64 id, quint64 category, const QString &categoryName, quint64 level, quint64 person,
                   const QString &personName, const QString &status, const QString &planFinish)
    {
        m.add(schemes, id,
              {{"name", QStringLiteral("方案 %1").arg(id)}, {"category_id", category}, {"category_name", categoryName},
               {"level_id", level}, {"level", QStringLiteral("L%1").arg(level)}, {"responsible_id", person},
               {"responsible_name", personName}, {"plan_finish_time", planFinish}, {"status", status},
               {"edo_id", QString::number(id)}, {"edo_name", "柱"}, {"file_name", "a.pdf?b.docx"},
               {"file_id", id == 1 ? "11;12" : "11"}});
    }
    // Clicks a link button as the user does (the press reaches the popup's filter).
    static void click(QPushButton *b)
    {
        // On a null button the assertion leaves only this helper and the test goes on, so callers
        // check what the click should have produced.
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static int rowsOf(CommentsDescription *popup)
    {
        // Counts the buttons that carry a fileId property, one for each attachment row. An empty
        // id still counts, because the property is set even though its text is empty.
        int rows = 0;
        for (QPushButton *b : popup->findChildren<QPushButton *>())
            if (b->property("fileId").isValid())
                ++rows;
        return rows;
    }
    static QString filterOf(ComponentWidgetBase &p) { return p.tableView()->viewAt(0).filter(); }
    static void picture(QWidget &panel, const QString &name)
    {
        QPalette pal = panel.palette();
        pal.setColor(QPalette::Window, QColor(45, 48, 56));
        pal.setColor(QPalette::Base, QColor(45, 48, 56));
        panel.setPalette(pal);
        // Lets the new palette take effect before the picture is saved.
        QCoreApplication::processEvents();
        saveControlShot(&panel, name);
    }

    testsupport::TempDir tmp;
    testsupport::LoopbackHttpServer server;
    tabletest::Model m;
    QVTTable marks, schemes, nodeModels, projectFiles;
    QStringList openedUrls;
    QWidget host;
};

TEST_F(CommentPanels, CommentLinksOpenThePopupWithOrWithoutTheText)
{
    // The four records cover matching lists, no text and no files, two names for one id, and lists
    // that end in a separator.
    addMark(1, "钢筋间距", "a.pdf?b.docx", "11;12");
    addMark(2, "", "", "");
    addMark(3, "两名一号", "a.pdf?b.pdf", "11");
    addMark(4, "末尾分隔", "a.pdf?", "11;");
    CommentsManagerWgt panel;
    panel.resize(900, 400);
    panel.show();
    panel.init();
    // The second init is deliberate: calling it again must not add rows or disturb the links
    // checked below.
    panel.init();
    ASSERT_EQ(panel.tableView()->viewAt(0).recordCount(), 4);
    for (int row = 0; row < 4; ++row) {
        EXPECT_TRUE(panel.linkButton(row, 1)) << row;
        ASSERT_TRUE(panel.linkButton(row, 4)) << row;
        EXPECT_EQ(panel.linkButton(row, 4)->text(), QStringLiteral("查看"));
    }
    // A comment without text still gets its button, only with an empty caption, because the popup
    // can be opened from that cell too.
    EXPECT_EQ(panel.linkButton(1, 1)->text(), QString());

    click(panel.linkButton(0, 1));
    CommentsDescription *popup = panel.description();
    ASSERT_TRUE(popup);
    // The popup is a child of the host window and not of the panel.
    EXPECT_EQ(popup->parentWidget(), &host);
    EXPECT_EQ(popup->findChild<QLabel *>("m_description")->text(), QStringLiteral("钢筋间距"));
    EXPECT_EQ(popup->findChild<QLabel *>("m_creater")->text(), QStringLiteral("李四"));
    // The stored value is "2024-05-02 09:30:00"; the popup shows the date part only.
    EXPECT_EQ(popup->findChild<QLabel *>("m_date")->text(), QStringLiteral("2024-05-02"));
    EXPECT_EQ(rowsOf(popup), 2);
    picture(*popup, "zyvviewer_comment_popup_text.png");

    // Column 1 opens the popup with the comment text and column 4 without it. Two names with a
    // single id give no rows, since the files cannot be paired. "a.pdf?" with "11;" splits into
    // two names and two ids, the second of each empty, and so gives two rows.
    const struct
    {
        int row;
        int column;
        int rows;
        bool text;
    } cases[] = {
        {0, 4, 2, false}, // the attachments alone
        {1, 4, 0, false}, // none: caption only
        {2, 1, 0, true},  // two names, one id
        {3, 4, 2, false}, // trailing separators: one more, empty row
    };
    for (const auto &c : cases) {
        // A press outside hides the popup before the click reaches the link.
        click(panel.linkButton(c.row, c.column));
        ASSERT_TRUE(panel.description()) << c.row;
        // Each link builds a new popup, so the pointer is fetched again and the old one is no
        // longer used.
        EXPECT_NE(panel.description(), popup);
        popup = panel.description();
        EXPECT_EQ(rowsOf(popup), c.rows) << c.row;
        // isVisibleTo tells whether the label would show inside the popup, which does not depend
        // on the state of the windows around it.
        EXPECT_EQ(popup->findChild<QLabel *>("m_description")->isVisibleTo(popup), c.text) << c.row;
        EXPECT_TRUE(popup->findChild<QLabel *>("m_attach")->isVisibleTo(popup));
    }
    // The last case leaves a row with an empty id, and its button can be found under that id.
    EXPECT_TRUE(popup->downloadButton(""));
    // Keyboard activation while a popup shows does nothing.
    ASSERT_TRUE(CommentsDescription::s_bVisible);
    // animateClick sends no mouse press, so the popup is not hidden first as it is with a real
    // click. The release comes from a timer, hence the wait before checking that the same popup is
    // still there.
    panel.linkButton(0, 1)->animateClick(0);
    QTest::qWait(50);
    EXPECT_EQ(panel.description(), popup);
}

TEST_F(CommentPanels, CommentRefreshKeepsTwoLinksPerRowAndClearsTheSelection)
{
    addMark(1, "a", "", "");
    addMark(2, "b", "", "");
    CommentsManagerWgt panel;
    panel.resize(900, 400);
    panel.show();
    panel.init();
    // A selection is made first, as otherwise the later check that nothing is selected would prove
    // nothing.
    panel.selectRecordById(2);
    ASSERT_EQ(panel.currentRecordId(), 2u);
    // The pull refills the table, then announces it.
    addMark(3, "c", "x.pdf", "9");
    // Lets the grid handle the added record by itself before the signal arrives, so the refresh
    // meets a table that has already changed.
    QCoreApplication::processEvents();
    emit SyncServer::instance()->sigUpdateZyvViewerData();
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.tableView()->viewAt(0).recordCount(), 3);
    // The new row must have both links and the old rows must not have lost theirs.
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(panel.linkButton(row, 1)) << row;
        EXPECT_TRUE(panel.linkButton(row, 4)) << row;
    }
    EXPECT_FALSE(panel.tableView()->selectionModel()->hasSelection());
    // The current index is checked as well, because clearing a selection alone can leave it in
    // place.
    EXPECT_FALSE(panel.tableView()->selectionModel()->currentIndex().isValid());
    picture(panel, "zyvviewer_comments_panel.png");
}

TEST_F(CommentPanels, SchemeStatesAreCodeAndTextPairs)
{
    // Codes stand at even positions and their texts right after them, so list entry n has its code
    // at 2 * n and its text at 2 * n + 1. "REJECT" at 4 and its text at 5 are therefore entry 2.
    // The size is asserted first because the positions up to 15 are read next.
    ASSERT_EQ(g_schemeStatusList.size(), 16);
    EXPECT_EQ(g_schemeStatusList.at(4), QStringLiteral("REJECT"));
    EXPECT_EQ(g_schemeStatusList.at(5), QStringLiteral("驳回"));
    EXPECT_EQ(g_schemeStatusList.at(15), QStringLiteral("执行完成"));
}

TEST_F(CommentPanels, SchemeFilters)
{
    // The ids are entered unsorted and two of them repeat: category 30 occurs twice and so does
    // person 500. Level 0 is included to show that 0 is an ordinary id here and not a sign for no
    // level.
    addScheme(1, 30, "模板", 7, 900, "王五", "REJECT", "2024-06-10 00:00:00");
    addScheme(2, 10, "钢筋", 3, 500, "赵六", "ENDED", "2024-07-02 00:00:00");
    addScheme(3, 30, "模板", 0, 500, "赵六", "DISCLOSURE_FINISH", "2024-06-30 00:00:00");
    SchemeManagerWgt panel;
    panel.resize(1100, 400);
    panel.show();
    panel.init();
    // Lists in id order, one entry per id (0 included).
    EXPECT_EQ(panel.categoryList()->listWidget()->count(), 2);
    EXPECT_EQ(panel.categoryList()->listWidget()->item(0)->text(), QStringLiteral("钢筋"));
    EXPECT_EQ(panel.levelList()->listWidget()->item(0)->text(), QStringLiteral("L0"));
    // Sixteen strings make eight pairs, and each pair is one entry. The status list comes from
    // that fixed table and not from the records, which use only three states.
    EXPECT_EQ(panel.statusList()->listWidget()->count(), 8);
    EXPECT_EQ(filterOf(panel), QString());

    panel.statusList()->choose(2); // "驳回"
    // The filter uses the code from the pair and not the text the user sees.
    EXPECT_EQ(filterOf(panel), QStringLiteral("(status = 'REJECT')"));
    panel.statusList()->choose(6); // "已交底"
    // The levels in id order are 0, 3 and 7, so index 2 is id 7.
    panel.levelList()->choose(2);  // id 7
    EXPECT_EQ(filterOf(panel), QStringLiteral("(status = 'DISCLOSURE_FINISH') and (level_id = 7)"));
    // Both lists are cleared so that the date conditions below stand alone in the filter.
    panel.statusList()->slotClear();
    panel.levelList()->slotClear();

    panel.startDate()->pickDate(QDate(2024, 6, 1));
    panel.endDate()->pickDate(QDate(2024, 6, 30));
    EXPECT_EQ(filterOf(panel),
              QStringLiteral("(plan_finish_time >= \"2024-06-01\") and (plan_finish_time < \"2024-07-01\")"));
    // Schemes 1 and 3 remain. Scheme 3 finishes on "2024-06-30 00:00:00", and the exclusive bound
    // of the following day keeps it in, while scheme 2 in July is left out.
    EXPECT_EQ(panel.tableView()->viewAt(0).recordCount(), 2);
    // A reversed range puts back the changed widget and keeps the filter.
    const QString before = filterOf(panel);
    panel.endDate()->pickDate(QDate(2024, 5, 1));
    EXPECT_EQ(panel.endDate()->dateText(), QStringLiteral("2024-06-30"));
    EXPECT_EQ(filterOf(panel), before);
    picture(panel, "zyvviewer_scheme_panel.png");
}

TEST_F(CommentPanels, SchemeResponsibleKeptOrLostAcrossARefresh)
{
    addScheme(1, 30, "模板", 7, 900, "王五", "REJECT", "");
    addScheme(2, 10, "钢筋", 3, 500, "赵六", "ENDED", "");
    SchemeManagerWgt panel;
    panel.show();
    panel.init();
    // The persons in id order are 500 and 900, so index 1 is 900.
    panel.responsibleList()->choose(1); // 900
    ASSERT_EQ(filterOf(panel), QStringLiteral("(responsible_id = 900)"));
    // Person 900 still occurs after the first refresh, so the choice is found again by id and the
    // filter stays as it was.
    emit SyncServer::instance()->sigUpdateZyvViewerData();
    EXPECT_EQ(panel.responsibleList()->currentText(), QStringLiteral("王五"));
    EXPECT_EQ(filterOf(panel), QStringLiteral("(responsible_id = 900)"));

    // After this change no scheme names person 900. The choice cannot be restored, so the list
    // falls back to its title and the condition must go as well; kept, it would hide every row
    // with nothing on screen to explain it.
    schemes.findByID64(1).setAsUInt64(QStringLiteral("responsible_id"), 700);
    emit SyncServer::instance()->sigUpdateZyvViewerData();
    EXPECT_EQ(panel.responsibleList()->currentText(), QString());
    EXPECT_EQ(panel.responsibleList()->text(), QStringLiteral("责任人"));
    EXPECT_EQ(filterOf(panel), QString());
}

TEST_F(CommentPanels, SchemeAttachmentsPopup)
{
    addScheme(1, 30, "模板", 7, 900, "王五", "REJECT", "");
    addScheme(2, 10, "钢筋", 3, 500, "赵六", "ENDED", "");
    SchemeManagerWgt panel;
    panel.resize(1100, 400);
    panel.show();
    panel.init();
    QList<QPushButton *> links = panel.linkButtons();
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links.at(0)->text(), QStringLiteral("查看"));
    click(links.at(0));
    CommentsDescription *popup = panel.description();
    ASSERT_TRUE(popup);
    // Opened from a scheme, the popup carries the attachment caption as its window title, and the
    // separate label for it is hidden so that it does not appear twice.
    EXPECT_EQ(popup->findChild<QLabel *>("m_windowTitle")->text(), QStringLiteral("附件"));
    EXPECT_FALSE(popup->findChild<QLabel *>("m_attach")->isVisibleTo(popup));
    // Scheme 1 has two names and two ids. Scheme 2 has two names but one id, so its popup opens
    // without rows.
    EXPECT_EQ(rowsOf(popup), 2);
    click(links.at(1));
    ASSERT_TRUE(panel.description());
    EXPECT_EQ(rowsOf(panel.description()), 0);
}

// The page behind a product-page link, decoded once.
QString innerPage(const QString &link)
{
    // Full decoding removes one layer only. Values that were encoded on their own before the page
    // was encoded as a whole are still encoded in the result, which is what the callers check.
    return QUrlQuery(QUrl(link)).queryItemValue(QStringLiteral("productUrl"), QUrl::FullyDecoded);
}

TEST_F(CommentPanels, FileLinksCarryEncodedValues)
{
    // The tenant contains an ampersand to test its encoding too. SetUp does not set this value, so
    // the test clears it at its end.
    Global::instance()->tenantID = QStringLiteral("t&9");
    Global::instance()->projectId = 42;
    // The id is the largest unsigned 64-bit value; passing it through a signed or floating-point
    // type would change its digits in the link.
    m.add(nodeModels, 1,
          {{"node_model_file_id", QVariant::fromValue<quint64>(18446744073709551615ULL)}, {"file_name", "塔吊.qemt"},
           {"file_creator_name", "王五"}, {"type", "qemt"}, {"size", 5242880}, {"edo_id", "7"}});
    m.add(projectFiles, 1,
          {{"file_id", "f&1"}, {"file_name", "a b&c.pdf"}, {"creator_name", "王五"}, {"size", 0},
           {"create_time", "2024-05-01"}, {"edo_id", "7"}});
    struct Case
    {
        const char *token;
        const char *sent;
    } tokens[] = {{"Bearer abc&d", "abc&d"}, {"1234567", "1234567"}};
    // "1234567" is as long as "Bearer " with its blank, so cutting a fixed length instead of
    // testing for the prefix would leave nothing of it.
    for (const Case &t : tokens) {
        Global::instance()->token = QString::fromLatin1(t.token);
        NodeModelManagerWgt nodes;
        ProjectFileManagerWgt files;
        // The casts give both panels one common type for the list. Init is called twice here as
        // well, and the links must come out the same.
        for (LinkedRecordPanel *p : {static_cast<LinkedRecordPanel *>(&nodes), static_cast<LinkedRecordPanel *>(&files)}) {
            p->resize(900, 300);
            p->show();
            p->init();
            p->init();
        }
        QPushButton *nodeLink = nodes.linkButton(0, 1);
        QPushButton *fileLink = files.linkButton(0, 1);
        ASSERT_TRUE(nodeLink && fileLink);
        EXPECT_EQ(nodeLink->text(), QStringLiteral("塔吊.qemt"));
        EXPECT_EQ(fileLink->text(), QStringLiteral("a b&c.pdf"));
        for (QPushButton *b : {nodeLink, fileLink}) {
            const QUrlQuery outer(QUrl(b->property("url").toString()));
            EXPECT_EQ(outer.queryItemValue("token", QUrl::FullyDecoded), QString::fromLatin1(t.sent));
            EXPECT_EQ(outer.queryItemValue("projectId"), QStringLiteral("42"));
        }
        // Each value of the inner page is encoded before the page is: a
        // blank and an ampersand stay inside their value.
        const QString nodePage = innerPage(nodeLink->property("url").toString());
        EXPECT_TRUE(nodePage.startsWith(
            "https://cloud.example.test/orvendi-mirel/mirel/mirel-web/freePermissionModel/#/home?id=18446744073709551615&"));
        const QString filePage = innerPage(fileLink->property("url").toString());
        // The inner parameters follow a "?" inside the fragment, where the query of a QUrl does
        // not reach, so the part after the first "?" is cut out and parsed on its own.
        const QUrlQuery inner(QUrl(filePage).fragment().section('?', 1));
        EXPECT_EQ(inner.queryItemValue("fileName", QUrl::FullyDecoded), QStringLiteral("a b&c.pdf"));
        EXPECT_EQ(inner.queryItemValue("fileId", QUrl::FullyDecoded), QStringLiteral("f&1"));
        EXPECT_EQ(inner.queryItemValue("tenantId", QUrl::FullyDecoded), QStringLiteral("t&9"));
        // Checks the encoded form itself: the blank is %20 and the ampersand %26, and neither ends
        // the value early.
        EXPECT_TRUE(filePage.contains("fileName=a%20b%26c.pdf")) << filePage.toStdString();
        // The size column.
        EXPECT_EQ(nodes.tableView()->treeIndex(nodes.tableView()->viewAt(0).records(0), 4).data().toString(),
                  QStringLiteral("5.00MB"));
        EXPECT_EQ(files.tableView()->treeIndex(files.tableView()->viewAt(0).records(0), 3).data().toString(),
                  QStringLiteral("0.00MB"));
        // The list still holds the address from the previous token, and the comparison below
        // expects exactly one entry.
        openedUrls.clear();
        click(fileLink);
        EXPECT_EQ(openedUrls, QStringList{fileLink->property("url").toString()});
    }
    Global::instance()->tenantID.clear();
}

TEST_F(CommentPanels, FileLinksAfterARefreshOneButtonPerRowNothingSelected)
{
    for (quint64 i = 1; i <= 3; ++i)
        m.add(projectFiles, i, {{"file_id", QString::number(i)}, {"file_name", QStringLiteral("f%1.pdf").arg(i)}});
    ProjectFileManagerWgt files;
    files.resize(900, 300);
    files.show();
    files.init();
    files.selectRecordById(2);
    emit SyncServer::instance()->sigUpdateZyvViewerData();
    QCoreApplication::processEvents();
    for (int row = 0; row < 3; ++row) {
        ASSERT_TRUE(files.linkButton(row, 1)) << row;
        QWidget *box = files.linkButton(row, 1)->parentWidget();
        // The cell's container must hold a single button after the refresh; a second one would
        // mean that the old button was kept when the new one was made.
        EXPECT_EQ(box->findChildren<QPushButton *>().size(), 1);
    }
    EXPECT_FALSE(files.tableView()->selectionModel()->hasSelection());
    picture(files, "zyvviewer_project_file_panel.png");
}

} // namespace
