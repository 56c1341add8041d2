/*
 * Drives the progress window first through its control interface and then through a task scope
 * that finds it by the global pointer. Both tests reset that pointer before they end, because the
 * scope test begins by expecting no window at all.
 */
#include "Global.h"
#include "ProgressScope.h"
#include "ZYVProgressBar.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

TEST(ZYVProgressBar, InterfaceDrivesTheWindow)
{
    auto bar = std::make_shared<ZYVProgressBar>();
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    IProgressCtrl *ctrl = bar.get();
    ctrl->SetVisible(false);
    EXPECT_FALSE(bar->isVisible());
    ctrl->SetVisible(true);
    EXPECT_TRUE(bar->isVisible());
    ctrl->SetMaximum(8);
    EXPECT_EQ(bar->maximum(), 8);
    ctrl->UpdateValue(5);
    EXPECT_EQ(bar->value(), 5);
    ctrl->SetDescription(L"正在打开项目");
    EXPECT_EQ(bar->prompt(), QString("正在打开项目"));
    // A null text is accepted and clears the prompt.
    ctrl->SetDescription(nullptr);
    EXPECT_TRUE(bar->prompt().isEmpty());
    ctrl->SetVisible(false);
    EXPECT_FALSE(bar->isVisible());

    Global::s_pProgressBar = bar;
    EXPECT_EQ(Global::s_pProgressBar.get(), bar.get());
    Global::s_pProgressBar.reset();
}

// A task's scope on the shared window: shown with its prompt and steps,
// hidden afterwards only if it was hidden before; nothing without a window.
TEST(ZYVProgressBar, ScopeShowsTheSharedWindowForOneTask)
{
    {
        ProgressScope none(QStringLiteral("无窗口"), 3);
        none.advance();
        EXPECT_EQ(none.progressBar(), nullptr);
    }
    auto bar = std::make_shared<ZYVProgressBar>();
    Global::s_pProgressBar = bar;
    for (bool visibleBefore : {false, true}) {
        bar->setVisible(visibleBefore);
        bar->UpdateProgress(7);
        {
            ProgressScope scope(QStringLiteral("准备数据..."), 3);
            EXPECT_TRUE(bar->isVisible());
            EXPECT_EQ(bar->prompt(), QStringLiteral("准备数据..."));
            EXPECT_EQ(bar->maximum(), 3);
            EXPECT_EQ(bar->value(), 0);
            // Five steps against a maximum of 3 stop at 3, and the two surplus steps are not
            // remembered: once the maximum rises to 6, one more step gives 4, not 6.
            for (int i = 0; i < 5; ++i)
                scope.advance();
            EXPECT_EQ(bar->value(), 3);
            scope.setMaximum(6);
            scope.advance();
            EXPECT_EQ(bar->value(), 4);
            scope.setPrompt(QStringLiteral("提交数据..."));
            EXPECT_EQ(bar->prompt(), QStringLiteral("提交数据..."));
        }
        // The inner block has ended, so the scope's destructor has already put the visibility
        // back.
        EXPECT_EQ(bar->isVisible(), visibleBefore);
    }
    bar->hide();
    Global::s_pProgressBar.reset();
}

} // namespace
