"""The Tavrix Python driver, loaded by tavrix_bridge.py from the folder beside it. Its modules, lowest first
(LAYERS.md): wire, tvxf, user_code, code_ops, model_setup, training, forecast, model_outputs, the build
stages of each family (build_supervised, build_series, build_unsupervised), model_build, prediction, runs,
session."""
