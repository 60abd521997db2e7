// The display lines: rows wrapped at spaces within the width, a fixed-pitch face, a fixed
// size, and the radio's text shown as text.
#include <QFontInfo>
#include <QtTest>

#include "keypanel/DisplayLine.h"

using keypanel::DisplayLine;
using keypanel::wrapAtSpaces;

class TestDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One character is one unit wide; a row holds 13.
    void wrapsAtSpaces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("fits") << "CH 01" << QStringList{"CH 01"};
        QTest::newRow("breaks at the last space")
            << "VORLIX      CH 01" << QStringList{"VORLIX", "CH 01"};
        QTest::newRow("keeps runs of spaces inside a row")
            << "A  B     C" << QStringList{"A  B     C"};
        QTest::newRow("full row then a space")
            << "ABCDEFGHIJKLM NOP" << QStringList{"ABCDEFGHIJKLM", "NOP"};
        QTest::newRow("a word wider than a row")
            << "ABCDEFGHIJKLMNOPQ" << QStringList{"ABCDEFGHIJKLM", "NOPQ"};
        QTest::newRow("padded reply") << QString("HELLO").leftJustified(51) << QStringList{"HELLO"};
        QTest::newRow("only spaces") << QString(51, ' ') << QStringList();
        QTest::newRow("28 characters")
            << "VORLIX      CH 01  438.500  " << QStringList{"VORLIX", "CH 01", "438.500"};
        QTest::newRow("three rows") << "AAAA BBBB CCCC DDDD EEEE FFFF"
                                    << QStringList{"AAAA BBBB", "CCCC DDDD", "EEEE FFFF"};
    }
    void wrapsAtSpaces() {
        QFETCH(QString, text);
        QFETCH(QStringList, rows);
        QCOMPARE(wrapAtSpaces(text, 13, [](const QString& s) { return int(s.size()); }), rows);
    }

    void lineIsFixedSizeFixedPitchPlainText() {
        DisplayLine line(QStringLiteral("Label2"));
        line.setFont(keypanel::displayFont());
        line.setGeometry(13, 6, 109, 27);
        QVERIFY(QFontInfo(line.font()).fixedPitch());
        QCOMPARE(QFontInfo(line.font()).pixelSize(), 13);

        line.setText(QStringLiteral("<b>VORLIX</b> CH 01  438.500  PWR HI  SQL 3  KEY 5"));
        QCOMPARE(line.size(), QSize(109, 27));
        QCOMPARE(line.textFormat(), Qt::PlainText);
        // As many rows as the box holds (the last one may be cut at the bottom).
        const QStringList rows = line.visibleRows();
        QVERIFY(rows.size() >= 1 && rows.size() <= 2);
        QVERIFY(rows.first().startsWith(QStringLiteral("<b>VORLIX")));
        const QFontMetrics fm(line.font());
        for (const QString& row : rows) {
            QVERIFY(fm.horizontalAdvance(row) <= 109);
        }
    }
};

QTEST_MAIN(TestDisplay)
#include "test_display.moc"
