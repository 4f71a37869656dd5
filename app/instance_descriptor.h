#pragma once
// The record that the process entry builds for the instance and hands through the route
// set-up to the application and on to the model.
class RouteServices;

struct InstanceDescriptor {
    bool active = true;
    void* reserved_a = nullptr;
    void* reserved_b = nullptr;
    RouteServices* route = nullptr;
    int instance = 0;
    int route_ready = -1;  // 0 once the route exists
};
