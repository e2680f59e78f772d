/*
 * Stores the reference to the caller's sensor that sensor() hands back.
 */
#include "App/SensorTestRun.h"

SensorTestRun::SensorTestRun(LightSensor& sensor, QObject* parent) : QObject(parent), m_sensor(sensor) {}
