#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // A real X display with Mesa's software OpenGL: framebuffer-object items need a GL context.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
