# Build-time settings of the second edition, "Torvo - Kelpin".
set(TORVO_KELPIN_PRODUCT_NAME "Torvo - Kelpin")
set(TORVO_KELPIN_TARGET_NAME "TorvoKelpin")
set(TORVO_KELPIN_BUNDLE_ID "com.OrvelSoniks.TorvoKelpin")
set(TORVO_KELPIN_MANUFACTURER "Orvel Soniks")
# The maker's homepage and mail address, in the project's own domain like the LV2 URI.
set(TORVO_KELPIN_WEBSITE "https://orvelsoniks.invalid")
set(TORVO_KELPIN_EMAIL "mailto:support@orvelsoniks.invalid")
set(TORVO_KELPIN_MANUFACTURER_CODE "QXOS")
set(TORVO_KELPIN_PLUGIN_CODE "ToKL")
set(TORVO_KELPIN_VERSION "1.0.2")
set(TORVO_KELPIN_AMP_LIST "amps.xml")
# The key of the enciphered amp definitions is TORVO_DEFINITION_KEY (cmake/TorvoResources.cmake),
# the same for every edition.
