#include "tests/help/HelpTestSupport.h"

#include "base/ProgramFont.h"
#include "help/ProgramResources.h"

#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The program runs with its own font as the application font; the fixed
// layouts of the windows are measured against it.
class ProgramFontEnvironment : public ::testing::Environment {
public:
    void SetUp() override { QApplication::setFont(programFont()); }
};

const auto* const programFontEnvironment =
    ::testing::AddGlobalTestEnvironment(new ProgramFontEnvironment);

}  // namespace

QByteArray resourceBytes(const QString& path) {
    loadProgramResources();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

quint16 le16(const QByteArray& bytes, int offset) {
    return quint16(quint8(bytes[offset]) | quint8(bytes[offset + 1]) << 8);
}

quint32 le32(const QByteArray& bytes, int offset) {
    return quint32(le16(bytes, offset)) | quint32(le16(bytes, offset + 2)) << 16;
}

void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
