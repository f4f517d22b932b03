// The worker's deployment checks are built into tavrix-sim; these tests build their own copy to call them.
#include "../../../../core/worker/workflow_deploy_rules.cpp"
