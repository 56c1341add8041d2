#pragma once
// The text form of a placed model's 4 x 4 transformation:
// "Matrix4=[(a b c d),(e f g h),(i j k l),(m n o p)]", row by row.
#include <QByteArray>

#include <array>

using Matrix4d = std::array<double, 16>;

// Reads the Latin-1 text into a matrix that starts as the identity. Reading
// stops at the first place the text does not follow the pattern; entries
// not read keep their identity values. Independent of the C locale.
Matrix4d parseMatrix4Text(const QByteArray &latin1);
// The text of a float matrix (16 values in storage order), each widened to
// double with 20 decimals: "Matrix4=[(1.00000000000000000000 0.000...".
// Independent of the C locale.
QByteArray formatMatrix4Text(const float values[16]);
