// The two allocations of a programming run failing, as the radio window shows them.
// Allocation is refused by replacing the program's operator new, so the engine and the window
// are the very ones the program runs.
#include <QApplication>
#include <QtTest>
#include <cstdlib>
#include <new>

#include "ProgrammingRig.h"

namespace {
std::size_t g_refuse = 0;  // a block of this size is refused; 0 refuses nothing
}  // namespace

void* operator new(std::size_t size) {
    if (g_refuse != 0 && size == g_refuse) {
        g_refuse = 0;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace programmingtest;
using Kind = platform::RecordingDialogs::Kind;

class TestProgrammingMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bootBufferRefused() {
        Rig r;
        r.show();
        r.scheduler.advance(705);  // just before the download
        g_refuse = sizeof(image::BootBuffer);
        QVERIFY(r.runUntilClosed(3000));
        g_refuse = 0;
        QCOMPARE(r.dialogs.texts(), QStringList{"Cannot allocate memory"});
        QCOMPARE(r.dialogs.entries()[0].kind, Kind::Error);
        QCOMPARE(r.sent().size(), std::size_t(22));  // up to the handshake reply
        QVERIFY(r.switchedOff());
    }

    void imageBufferRefused() {
        Rig r;
        r.writeFile("RADIO.OBJ", hexrec::data(0, {1}) + "\n");
        QVERIFY(r.showUntilReady());
        const std::size_t sent = r.sent().size();
        g_refuse = sizeof(image::ImageBuffer);
        r.pressOk();
        g_refuse = 0;
        r.scheduler.advance(1000);
        QCOMPARE(r.dialogs.texts(), QStringList{"Error in allocating memory"});
        QCOMPARE(r.dialogs.entries()[0].kind, Kind::Message);
        QCOMPARE(r.sent().size(), sent);
        QVERIFY(r.onlyCancelOffered());
        r.pressCancel();
        QVERIFY(r.switchedOff());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestProgrammingMemory t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_programming_memory.moc"
