#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. Every argument is examined, the program path included; a
// later option overrides an earlier one.
struct CommandLineOptions
{
    int renderType = 0; // 1 desktop OpenGL, 2 OpenGL ES, 3 software OpenGL
    QString language;   // "-lang=": empty when not given
    bool portable = false;
    bool logToFile = false;
};

CommandLineOptions parseCommandLine(const QStringList& arguments);

// Sets the application attribute of the render type; before the application object exists.
void applyRenderType(int renderType);
