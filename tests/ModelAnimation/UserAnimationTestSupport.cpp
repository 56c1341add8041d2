/*
 * Serves narration from an in-memory table and sets up a document over four tagged elements, so
 * the tests need neither a speech engine nor a model. A known text becomes a path that contains
 * the text, and the duration lookup recovers the text from that path.
 */
#include "UserAnimationTestSupport.h"

#include <Animations.h>

#include <vgx/CVisualNode.h>

QString FakeSpeechService::speechFileForText(const QString &text, const TTSSetting &, QString &errorText)
{
    QMutexLocker lock(&m_mutex);
    // Counted before the lookup, so a request for an unknown text adds to requests() as well.
    ++m_requests;
    if (!m_lengths.contains(text)) {
        errorText = QStringLiteral("no voice");
        return QString();
    }
    return QStringLiteral("/narration/") + text + QStringLiteral(".mp3");
}

int FakeSpeechService::speechFileDurationMs(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    // Reverses the path built by speechFileForText: "/narration/hi.mp3" loses its 11-character
    // prefix and the 4 characters of ".mp3", leaving "hi". A text without a set length gives -1.
    QString text = path.mid(int(qstrlen("/narration/")));
    text.chop(4);
    return m_lengths.value(text, -1);
}

void FakeSpeechService::setLength(const QString &text, int ms)
{
    QMutexLocker lock(&m_mutex);
    m_lengths.insert(text, ms);
}

int FakeSpeechService::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void ElementDocumentTest::SetUp()
{
    AniActionManager::destroyInstance();
    AniActionManager::selectInstance(false);
    doc = AniActionManager::instance();
    doc->clearObservers();
    doc->clear();
    doc->setUndoMerging(false);
    Animations::instance()->reset();
    for (uint32_t id = 1; id <= 4; ++id) {
        vgx::CRefPtr<vgx::CVisualNode> node(new vgx::CVisualNode);
        node->Tag().SetObjID(id);
        nodes.emplace_back(node.get());
    }
    doc->rebuildNodeMap(nodes);
}

void ElementDocumentTest::TearDown()
{
    AniActionManager::destroyInstance();
    doc->clearObservers();
    doc->clear();
}

std::string span(const AniAction *action)
{
    if (!action)
        return "none";
    return std::to_string(action->startTime()) + "-" + std::to_string(action->endTime());
}
