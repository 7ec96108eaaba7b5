#pragma once

#include "GenericItemModel.h"

#include <QIODevice>
#include <QString>

// One entry of the language list: code, the language's own name and its flag.
class AppLanguage
{
    Q_GADGET
    Q_PROPERTY(QString shortName MEMBER shortName)
    Q_PROPERTY(QString longName MEMBER longName)
    Q_PROPERTY(QString imageSource MEMBER imageSource)

public:
    QString shortName;
    QString longName;
    QString imageSource;
};

Q_DECLARE_METATYPE(AppLanguage)

class AppLanguageModel : public GenericItemModel<AppLanguage>
{
public:
    using GenericItemModel<AppLanguage>::GenericItemModel;

    // The compiled translation of a language code, in "Zentravo_lang" beside the program.
    static QString translationFilePath(const QString& code);

    // Rebuilds the list from the language list text (code, whitespace, display name per line).
    void populate(QIODevice& languageList);
    static QList<AppLanguage> parse(const QString& text);
};
