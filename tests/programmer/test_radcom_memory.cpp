// The two allocations of the radio window failing. Allocation is refused by replacing the
// program's operator new, so the window is the very one the program runs.
#include <QApplication>
#include <QtTest>
#include <cstdlib>
#include <new>

#include "test_radcom_rig.h"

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

using namespace radcomtest;
using Kind = platform::RecordingDialogs::Kind;

class TestRadcomMemory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bootBufferRefused() {
        Rig r;
        r.Show();
        r.scheduler.advance(705);  // just before the download
        g_refuse = sizeof(image::BootBuffer);
        QVERIFY(r.RunUntilClosed(3000));
        g_refuse = 0;
        QCOMPARE(r.dialogs.texts(), QStringList{"Cannot allocate memory"});
        QCOMPARE(r.dialogs.entries()[0].kind, Kind::Error);
        QCOMPARE(r.Sent().size(), std::size_t(22));  // up to the handshake reply
        QVERIFY(r.SwitchedOff());
    }

    void imageBufferRefused() {
        Rig r;
        r.WriteFile("RADIO.OBJ", hexrec::Data(0, {1}) + "\n");
        QVERIFY(r.ShowUntilReady());
        const std::size_t sent = r.Sent().size();
        g_refuse = sizeof(image::ImageBuffer);
        r.PressOk();
        g_refuse = 0;
        r.scheduler.advance(1000);
        QCOMPARE(r.dialogs.texts(), QStringList{"Error in allocating memory"});
        QCOMPARE(r.dialogs.entries()[0].kind, Kind::Message);
        QCOMPARE(r.Sent().size(), sent);
        QVERIFY(r.OnlyCancelOffered());
        r.PressCancel();
        QVERIFY(r.SwitchedOff());
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestRadcomMemory t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_radcom_memory.moc"
#include "platform/RecordingDialogs.h"
