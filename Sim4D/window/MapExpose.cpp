#include "MapExpose.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QGuiApplication>
#include <QRegion>
#include <QWidget>
#include <QWindow>

#include <cstdint>

namespace {

// The events of the X11 core protocol read here, in their wire layout.
struct XHead
{
    uint8_t responseType;
    uint8_t detail;
    uint16_t sequence;
};
struct XMapNotify
{
    XHead head;
    uint32_t event;
    uint32_t window;
};
struct XExpose
{
    XHead head;
    uint32_t window;
    uint16_t x, y, width, height, count;
};
constexpr uint8_t kExpose = 12;
constexpr uint8_t kMapNotify = 19;

class MapExposeFilter : public QObject, public QAbstractNativeEventFilter
{
public:
    explicit MapExposeFilter(QWidget *window) : QObject(window), m_window(window)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
        window->windowHandle()->installEventFilter(this);
    }
    ~MapExposeFilter() override
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, long *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *head = static_cast<const XHead *>(message);
        const uint8_t kind = head->responseType & 0x7f;
        if (kind == kMapNotify) {
            const auto *map = static_cast<const XMapNotify *>(message);
            if (map->window == nativeWindow()) {
                m_mapSequence = head->sequence;
                m_afterMap = true;
                m_qtExposed = false;
                m_repeated = false;
            }
        } else if (kind == kExpose) {
            const auto *expose = static_cast<const XExpose *>(message);
            // An event carries the sequence number of the last request of
            // ours the server had done: the same as the MapNotify's means no
            // drawing of ours came between the map and this damage, so the
            // painting that answers Qt's expose of the map also repairs it.
            // The last of those events (count 0) is the one Qt passes on.
            // Any later damage ends the watch: its expose passes.
            if (m_afterMap && expose->window == nativeWindow()) {
                if (head->sequence != m_mapSequence)
                    m_afterMap = false;
                else if (expose->count == 0)
                    m_repeated = true;
            }
        }
        return false;
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Expose || !m_afterMap)
            return false;
        const QRegion region = static_cast<QExposeEvent *>(event)->region();
        if (!m_qtExposed) {
            m_qtExposed = true;
            m_exposed = region;
            return false;
        }
        // Only the expose right after Qt's is looked at.
        m_afterMap = false;
        return m_repeated && !region.isEmpty() && (region - m_exposed).isEmpty();
    }

private:
    uint32_t nativeWindow() const { return uint32_t(m_window->internalWinId()); }

    QWidget *m_window;
    uint16_t m_mapSequence = 0;
    bool m_afterMap = false;
    bool m_qtExposed = false;
    bool m_repeated = false;
    QRegion m_exposed;
};

} // namespace

void dropRepeatedMapExpose(QWidget *window)
{
    if (!window || !window->isWindow() || !window->windowHandle()
        || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    static const char kInstalled[] = "quillonMapExposeFilter";
    if (window->property(kInstalled).toBool())
        return;
    window->setProperty(kInstalled, true);
    new MapExposeFilter(window);
}
