/*
 * Reads the list of interface languages from text into model rows and derives the paths of each
 * language's flag and translation from its code.
 */
#include "AppLanguageModel.h"

#include <QCoreApplication>

QString AppLanguageModel::translationFilePath(const QString& code)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Zentravo_lang/lang_") + code +
           QStringLiteral(".qm");
}

QList<AppLanguage> AppLanguageModel::parse(const QString& text)
{
    QList<AppLanguage> languages;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // simplified() turns tabs, repeated blanks and a trailing carriage return into single
        // spaces or nothing, so "pt  Português (Brasil)" gives "pt" and "Português (Brasil)".
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 2)
            continue;
        AppLanguage language;
        language.shortName = words[0];
        language.longName = words.mid(1).join(QLatin1Char(' '));
        language.imageSource =
            QStringLiteral(":/res/images/lang/") + language.shortName + QStringLiteral(".png");
        languages << language;
    }
    return languages;
}

void AppLanguageModel::populate(QIODevice& languageList)
{
    // Without this, a second call would append the languages again.
    clearItems();
    for (const AppLanguage& language : parse(QString::fromUtf8(languageList.readAll())))
        append(language);
}
