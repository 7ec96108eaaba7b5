/*
 * Reads the client's options from the argument list and turns the chosen render type into Qt's
 * OpenGL attribute. Parsing only fills a struct, skipping arguments it does not know; applying the
 * render type is a separate call.
 */
#include "CommandLine.h"

#include <QCoreApplication>

CommandLineOptions parseCommandLine(const QStringList& arguments)
{
    static const QString renderPrefix = QStringLiteral("-render=");
    static const QString languagePrefix = QStringLiteral("-lang=");
    CommandLineOptions options;
    for (const QString& argument : arguments) {
        if (argument.startsWith(renderPrefix)) {
            // Lower-casing lets "-render=OGL-ES" match "ogl-es" and give type 2; an unknown value
            // leaves the type found so far.
            const QString value = argument.mid(renderPrefix.size()).toLower();
            if (value == QLatin1String("ogl"))
                options.renderType = 1;
            else if (value == QLatin1String("ogl-es"))
                options.renderType = 2;
            else if (value == QLatin1String("ogl-s"))
                options.renderType = 3;
        } else if (argument.startsWith(languagePrefix)) {
            // The text keeps its case, and a bare "-lang=" clears a language given earlier.
            options.language = argument.mid(languagePrefix.size());
        } else if (argument == QLatin1String("-p")) {
            options.portable = true;
        } else if (argument == QLatin1String("-log")) {
            options.logToFile = true;
        }
    }
    return options;
}

void applyRenderType(int renderType)
{
    switch (renderType) {
    case 1:
        QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
        break;
    case 2:
        QCoreApplication::setAttribute(Qt::AA_UseOpenGLES);
        break;
    case 3:
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
        // The attribute alone does not reach Mesa on X11; this asks its software renderer.
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
        break;
    // Type 0, the default, leaves the choice to Qt.
    default:
        break;
    }
}
