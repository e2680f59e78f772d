/*
 * Opens the ambient light sensor as a C handle: it builds a BuiltInSource from a sysfs root, the
 * poll interval and the monotonic clock, and turns exceptions into a message in err and a NULL
 * result, so that none crosses into a C caller.
 */
#include "src/sensor.h"

#include "src/BuiltInSource.h"
#include "src/Message.h"
#include "src/SensorHandle.h"

#include <cstdlib>
#include <exception>
#include <memory>
#include <new>

extern "C" wb_sensor* wb_sensor_open_iokit(char* err, size_t errlen, double poll_ms)
{
    try {
        // The C signature leaves no other way in for the fake trees of tests.
        const char* root = std::getenv("TESSIV_SYSFS_ROOT");
        // A variable that is set but empty counts as unset and gives /sys.
        const Platform::AmbientLight light(root && *root ? root : "/sys");
        return wb::makeSensor("sysfs", std::make_unique<wb::BuiltInSource>(light, poll_ms, std::make_shared<const wb::SystemMonotonicClock>()));
    } catch (const std::bad_alloc&) {
        wb::writeError(err, errlen, "out of memory");
    } catch (const std::exception& e) {
        wb::writeError(err, errlen, e.what());
    } catch (...) {
        wb::writeError(err, errlen, "out of memory");
    }
    return nullptr;
}
