/*
 * Asks and sets the RDS settings; a null pointer reads as enabled and stores nothing.
 */
#include "settings/sync/fm_section_rds.h"

#include "fmrds/rds_settings.h"

bool fm_rds_host_setting_enabled(const RdsSettings* rds) { return !rds || rds->GetHostSyncActive() != 1; }

void store_to_engine_fm_rds(RdsSettings* rds, int quadrature) {
    if (rds) rds->SetQuadrature(quadrature ? 1 : 0, quadrature ? 1 : 0);
}
