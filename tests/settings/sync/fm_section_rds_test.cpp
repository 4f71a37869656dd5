/*
 * Checks on a bare RDS encoder that active host sync disables the host setting, and that the
 * stored quadrature switch shifts the planned carrier table.
 */
#include "settings/sync/fm_section_rds.h"

#include <gtest/gtest.h>

#include "fmrds/rds_engine.h"
#include "fmrds/rds_settings.h"

TEST(FmSectionRds, HostSyncDisablesTheSettingAndQuadratureReachesTheTables) {
    RdsEngine engine;
    ASSERT_TRUE(create_rds_encoder(&engine, RdsClock{}, "", false));
    RdsSettings* s = engine.settings;
    EXPECT_TRUE(fm_rds_host_setting_enabled(s));
    s->SetHostSyncActive(1);
    EXPECT_FALSE(fm_rds_host_setting_enabled(s));
    s->SetHostSyncActive(0);
    EXPECT_TRUE(fm_rds_host_setting_enabled(s));

    store_to_engine_fm_rds(s, 1);
    EXPECT_EQ(s->GetQuadrature(), 1);
    // Planned after the store, so the first carrier entry shows the quarter-turn: 1 instead of
    // sin(0) = 0.
    plan_rds_sample_rates(&engine, 0, 0, 192000.0);
    const RdsRateTables* t = s->AcquireTables();
    EXPECT_NEAR(t->carrier[0], 1.0f, 1e-6);  // sin(0 + pi/2)
    // Pairs with the acquire above, before the engine is destroyed.
    s->ReleaseTables();
    store_to_engine_fm_rds(s, 0);
    EXPECT_EQ(s->GetQuadrature(), 0);
    destroy_rds_encoder(&engine);
}
