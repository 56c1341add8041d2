#pragma once
#include <QPixmap>
#include <QWidget>

class QLabel;
class QStackedWidget;

// The hidden tile widget that the node-model list paints every file
// through: status and animation badges, thumbnail, name and size.
class NodeModelListTemplate : public QWidget {
    Q_OBJECT
public:
    explicit NodeModelListTemplate(QWidget *parent = nullptr);

    // 0 normal, 1 mouse over, 2 selected, 3 not selectable.
    void setDisplayState(int state);
    int displayState() const { return m_displayState; }
    void setFileInfo(const QString &fileName, int size, int translateStatus, bool hasAnimation,
                     const QString &thumbPath);
    void setTranslateStatus(int status);

private:
    QStackedWidget *stackedWidget = nullptr;
    QLabel *m_translateStatus = nullptr;
    QLabel *m_hasAnimation = nullptr;
    QLabel *m_thumbnail = nullptr;
    QLabel *m_nameLeft = nullptr;
    QLabel *m_fileName = nullptr;
    QLabel *m_sizeLeft = nullptr;
    QLabel *m_fileSize = nullptr;
    QLabel *m_folderThumbnail = nullptr;
    QLabel *m_folderName = nullptr;
    int m_displayState = 0;
    QPixmap m_defaultThumb;
};

// Decimal units: "999B", "1KB", "123.46KB", "1.5GB".
QString formatFileSize(int bytes);
// "未转化", "转化成功", "转化失败", "获取失败", else "未知状态".
QString translateStatusText(int status);
