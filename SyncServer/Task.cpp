/*
 * A unit of work whose cancel is only a signal: run() must heed it.
 */
#include "Task.h"

Task::Task(QObject *parent) : QObject(parent) {}

Task::~Task() = default;

void Task::cancel()
{
    emit cancelled();
}

void Task::run() {}
