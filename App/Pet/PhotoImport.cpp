/*
 * Stores the size limit and passes each change of the running flag through Observable.
 */
#include "App/Pet/PhotoImport.h"

#include "Kit/Observable.h"

PhotoImport::PhotoImport(int maxPixels, QObject* parent) : QObject(parent), m_maxPixels(maxPixels) {}

void PhotoImport::setRunning(bool running)
{
    Observable::publish(this, m_running, running, &PhotoImport::isRunningChanged);
}
