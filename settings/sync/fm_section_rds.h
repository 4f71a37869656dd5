#pragma once
// The RDS part of the FM section's work in the visibility and engine-store passes.
class RdsSettings;

// Visibility pass: the FM setting that a host-driven generator overrides is enabled only while
// the host does not drive the RDS and multiplex generation itself.
bool fm_rds_host_setting_enabled(const RdsSettings* rds);
// Engine-store pass: hands the quadrature setting to the RDS settings (the tables follow at the
// next rate planning).
void store_to_engine_fm_rds(RdsSettings* rds, int quadrature);
