#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <string>

namespace zelvo {

// <Pictures>/Zelvo Mirror, created with its parents when missing; "" when
// the desktop names no Pictures folder or it cannot be created.
std::string picturesFolder();

// "Captura 2025-01-02 10-30" for that local time: the screenshot's file name
// without its extension.
QString screenshotStem(const QDateTime& when);

// Saves the picture as PNG in folder under stem + ".png", or, while that
// name is taken, stem + " (2).png", " (3).png" and so on. The picture is
// written under a hidden name first and appears under its own name only
// whole. Nothing existing is overwritten or written through (a link, even a
// dangling one, takes its name), and a failed write leaves no file. The saved
// file's full path, or "" on failure.
std::string savePngWithFreeName(const QImage& picture, const QString& folder, const QString& stem);

}  // namespace zelvo
