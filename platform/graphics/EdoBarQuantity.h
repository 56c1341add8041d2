#pragma once
#include <QString>

// One rebar row of an element: grade, bar count, diameter, the count
// multiplier (joints), three type codes and the weight in kilograms.
struct EdoBarQuantity
{
    int index = 0;
    QString grade;
    int count = 0;
    double diameter = 0.0;
    double multiplier = 0.0;
    int typeCode = 0;
    int classCode = 0;
    int jointTypeCode = 0;
    double weight = 0.0;
};
