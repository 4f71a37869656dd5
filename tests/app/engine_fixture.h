/*
 * Gives each test its own HOME folder, fresh process modes and an application that is built but
 * not started; the test calls Start with the descriptor, and teardown undoes the setup.
 */
#pragma once
// An application in a temporary HOME whose model creates the real engine when it starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/process_modes.h"
#include "platform/cpu.h"
#include "platform/fft_table.h"
#include "engine/instance/instance_descriptor.h"
#include "settings/model_services.h"
#include "support/test_support.h"

class EngineWiring : public ::testing::Test {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        old_home = home ? home : "";
        setenv("HOME", dir.path().c_str(), 1);
        reset_process_modes();
        detect_cpu();
        init_fft_specs();
        // The switch is static and outlives a test, so setting it here keeps a test that turned it
        // off from affecting the next.
        ModelServices::SetEngineCreation(true);
        app = std::make_unique<Orlavex>(-1);
    }
    void TearDown() override {
        // The application goes first, while the FFT specs and the temporary HOME it ran with still
        // exist.
        app.reset();
        release_fft_specs();
        reset_process_modes();
        setenv("HOME", old_home.c_str(), 1);
    }

    testsupport::TempDir dir;
    std::string old_home;
    InstanceDescriptor descriptor;
    std::unique_ptr<Orlavex> app;
};
