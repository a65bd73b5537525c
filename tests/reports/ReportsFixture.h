#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

#include "catalogue/DataUnit.h"
#include "support/CatalogueFixture.h"

namespace pellmora::test {

// A catalogue of a few records that the reports are checked against: a title
// the page charset lacks, a phantom record, markup in a title, an empty INFO
// text and a gap in the record numbers.
struct ReportsFixture : CatalogueFixture {
    QString catalogue;

    void SetUp() override {
        CatalogueFixture::SetUp();
        catalogue = newCatalogue();
        ASSERT_TRUE(openConfigured(catalogue));
        add(1, QString::fromUtf8("Amélie – Ж"), false,
            "PlayTime_String1=1h 30mn\r\nVideo_Codec_List=XviD\r\nV0_Width=640\r\n"
            "V0_Height=480\r\nV0_FrameRate=25.000\r\nAudio_Codec_List=MPEG-1 Audio layer 3\r\n"
            "A0_SamplingRate_String=48 KHz\r\nA0_Channels=2\r\nA0_BitRate=128000\r\n"
            "FileSize_String=700 MiB\r\n",
            2001, "Drama", "France", 4, 9, true);
        add(2, "Ghost", true,
            "PlayTime_String1=5mn\r\nAudio_Codec_List=AAC\r\nA0_BitRate=127999\r\n", 2001, "", "",
            0, 9, false);
        add(3, "<script>alert(1)</script> & Co", false,
            "PlayTime_String1=first\r\nv0_width=320\r\nV0_FrameRate=29.970\r\n"
            "Audio_Codec_List=AC3\r\nA0_Channels=6\r\nA0_BitRate=-1\r\n"
            "PlayTime_String1=second\r\nFileSize_String=1 GiB\r\n",
            0, "<b>Cat</b>", "", 0, 1, true);
        add(4, "Empty", false, QString(), 0, "", "", 2, 0, false);
        add(7, "Bad rate", false, "Video_Codec_List=H264\nV0_Height=720\nA0_BitRate=12a\n", 1999,
            "Drama", "", 4, 1, false);
    }

    void add(int n, const QString& name, bool phantom, const QString& info, int year,
             const QString& category, const QString& country, int rating, int genre, bool hdd) {
        conn().Execute(
            "INSERT INTO MAIN_TABLE (N, NAME, PHANTOM, INFO, YEAR, CATEGORY, COUNTRY, RATING, "
            "GENRE_ID, ISON_HDD, ADAPTIVE_CRC) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {n, name, phantom ? 1 : 0, info.isNull() ? QVariant() : QVariant(info), year, category,
             country, rating, genre, hdd ? 1 : 0, n == 4 ? -1 : 12345});
    }

    // The golden file's bytes; with PELLMORA_UPDATE_GOLDEN set, written from actual first.
    static QByteArray golden(const QString& name, const QByteArray& actual) {
        const QString path = PELLMORA_TEST_DIR "/reports/golden/" + name;
        if (!qEnvironmentVariableIsEmpty("PELLMORA_UPDATE_GOLDEN")) writeFile(path, actual);
        return readFile(path);
    }
};

}  // namespace pellmora::test
