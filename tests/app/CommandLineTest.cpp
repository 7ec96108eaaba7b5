#include "CommandLine.h"

#include "AppLanguageModel.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

namespace {

struct CommandLineCase
{
    const char* name;
    QStringList arguments;
    int renderType;
    const char* language;
    bool portable;
    bool logToFile;
};

void PrintTo(const CommandLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLineTable : public testing::TestWithParam<CommandLineCase>
{};

TEST_P(CommandLineTable, Parses)
{
    const CommandLineCase& c = GetParam();
    const CommandLineOptions options = parseCommandLine(c.arguments);
    EXPECT_EQ(options.renderType, c.renderType);
    EXPECT_EQ(options.language, c.language);
    EXPECT_EQ(options.portable, c.portable);
    EXPECT_EQ(options.logToFile, c.logToFile);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineTable,
    testing::Values(
        CommandLineCase{"Nothing", {"/opt/zentravo"}, 0, "", false, false},
        CommandLineCase{"UpperCaseValue", {"zentravo", "-render=OGL-ES"}, 2, "", false, false},
        CommandLineCase{"Desktop", {"zentravo", "-render=ogl"}, 1, "", false, false},
        CommandLineCase{"Software", {"zentravo", "-render=Ogl-S"}, 3, "", false, false},
        CommandLineCase{
            "UnknownRenderKeepsEarlier", {"zentravo", "-render=ogl", "-render=vulkan"}, 1, "", false, false},
        CommandLineCase{"LaterWins",
                        {"zentravo", "-render=ogl", "-render=ogl-es", "-lang=de", "-lang=it"},
                        2,
                        "it",
                        false,
                        false},
        CommandLineCase{"PrefixIsCaseSensitive",
                        {"zentravo", "-RENDER=ogl", "-P", "-LOG", "-Lang=de"},
                        0,
                        "",
                        false,
                        false},
        CommandLineCase{"ExactFlags", {"zentravo", "-p", "-log", "-px", "-logs"}, 0, "", true, true},
        CommandLineCase{"ProgramPathIsExamined", {"-p"}, 0, "", true, false},
        CommandLineCase{"EmptyLanguage", {"zentravo", "-lang="}, 0, "", false, false}));

TEST(CommandLine, RenderTypeSetsAttributeBeforeTheApplication)
{
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_UseOpenGLES));
    applyRenderType(2);
    EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_UseOpenGLES));
    applyRenderType(0);
    EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_UseDesktopOpenGL));
}

TEST(LanguageList, ParsesLinesOfCodeAndName)
{
    const QString text =
        QString::fromUtf8("et\tEesti keel\r\nar    اَلْعَرَبِيَّةُ\r\nsingle\r\n\r\n  lt   Lietuvių   kalba  \r\n");
    const QList<AppLanguage> languages = AppLanguageModel::parse(text);
    ASSERT_EQ(languages.size(), 3);
    EXPECT_EQ(languages[0].shortName, "et");
    EXPECT_EQ(languages[0].longName, "Eesti keel");
    EXPECT_EQ(languages[0].imageSource, ":/res/images/lang/et.png");
    EXPECT_EQ(languages[1].shortName, "ar");
    EXPECT_EQ(languages[2].longName, QString::fromUtf8("Lietuvių kalba"));
}

TEST(LanguageList, ModelRolesAndRanges)
{
    AppLanguageModel model;
    QBuffer list;
    list.setData("ru Русский\r\nen English\r\n");
    list.open(QIODevice::ReadOnly);
    model.populate(list);
    ASSERT_EQ(model.rowCount(), 2);
    const auto roles = model.roleNames();
    EXPECT_EQ(roles.value(256), "shortName");
    EXPECT_EQ(roles.value(257), "longName");
    EXPECT_EQ(roles.value(258), "imageSource");
    EXPECT_EQ(model.data(1, 256).toString(), "en");
    EXPECT_FALSE(model.data(2, 256).isValid());
    EXPECT_FALSE(model.data(0, 259).isValid());
    EXPECT_TRUE(model.item(-1).shortName.isEmpty());
    EXPECT_TRUE(model.item(2).longName.isEmpty());
    model.removeItem(5);
    EXPECT_EQ(model.rowCount(), 2);
    model.removeItem(0);
    EXPECT_EQ(model.data(0, 256).toString(), "en");
    model.clearItems();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(LanguageList, ShippedListHasEveryFlag)
{
    QFile list(QStringLiteral(ZENTRAVO_SOURCE_DIR "/res/lang.dat"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    const QList<AppLanguage> languages = AppLanguageModel::parse(QString::fromUtf8(list.readAll()));
    QStringList codes;
    for (const auto& language : languages) {
        codes << language.shortName;
        EXPECT_TRUE(QFile::exists(QStringLiteral(ZENTRAVO_SOURCE_DIR "/res/images/lang/") +
                                  language.shortName + ".png"))
            << language.shortName.toStdString();
        EXPECT_TRUE(QFile::exists(QStringLiteral(ZENTRAVO_BINARY_DIR "/bin/Zentravo_lang/lang_") +
                                  language.shortName + ".qm"))
            << language.shortName.toStdString();
    }
    EXPECT_EQ(codes.join(','), "ru,uk,cz,da,de,en,es,fr,lv,hu,pl,sl,sr,se,nl,et,gr,lt,sk,ar,tr,ady,he,it");
}

} // namespace
