#pragma once
#include "VideoTemplateInfo.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QListView;
class QModelIndex;
class QPushButton;
class QSettings;
class QSplitter;
class QStandardItemModel;
class TextEdit;
class VideoLayoutTemplate1;
class VideoPlayLabel;

// The credits editor: a built-in template, its logo and title, previewed
// as the clip it makes. The record goes to the film's head or tail.
class DlgVideoTitleCredits : public QDialog
{
    Q_OBJECT
public:
    DlgVideoTitleCredits(const QSize &filmSize, QWidget *parent = nullptr);
    ~DlgVideoTitleCredits() override;

    void setPicLogo(const QString &path);
    // The record now held by the layout template; duration by its name.
    VideoTemplateInfo templateInfo(int &durationMs) const;

    QListView *templateList() const { return m_lsTemplate; }
    QComboBox *sizeList() const { return m_cbxSize; }
    QLineEdit *logoPathEdit() const { return m_editLogoPath; }
    TextEdit *titleEditor() const { return m_titleText; }
    VideoPlayLabel *preview() const { return m_titleCreditsPreview; }
    VideoLayoutTemplate1 *layoutTemplate() const { return m_template; }
    QSplitter *horizontalSplitter() const { return m_splitter1; }
    QSplitter *verticalSplitter() const { return m_splitter2; }

    // The editor's settings (organisation "Korvan Company", application
    // "ZYV Mirelon").
    static QSettings &settings();

public slots:
    void SlotSelectLogo();
    void SlotLogoEditingFinished();
    void SlotTitleTextChanged();
    void SlotTemplateSizeChanged(int index);
    void SlotPerviewPlay();
    void currentItemChanged(const QModelIndex &current, const QModelIndex &previous);

private:
    void initSizeList(const QSize &filmSize);
    void initTemplateList();
    void restoreLayout();
    void saveLayout();

    QStandardItemModel *m_model;
    VideoLayoutTemplate1 *m_template;
    QSplitter *m_splitter1 = nullptr;
    QSplitter *m_splitter2 = nullptr;
    QListView *m_lsTemplate = nullptr;
    VideoPlayLabel *m_titleCreditsPreview = nullptr;
    QComboBox *m_cbxSize = nullptr;
    QLineEdit *m_editLogoPath = nullptr;
    QPushButton *m_btnSelectLogo = nullptr;
    TextEdit *m_titleText = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
