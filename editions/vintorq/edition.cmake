# Build-time settings of the first edition, "Torvo - Vintor Q".
set(TORVO_VINTORQ_PRODUCT_NAME "Torvo - Vintor Q")
set(TORVO_VINTORQ_TARGET_NAME "TorvoVintorQ")
set(TORVO_VINTORQ_BUNDLE_ID "com.OrvelSoniks.TorvoVintorQ")
set(TORVO_VINTORQ_MANUFACTURER "Orvel Soniks")
set(TORVO_VINTORQ_MANUFACTURER_CODE "QXOS")
set(TORVO_VINTORQ_PLUGIN_CODE "ToVQ")
set(TORVO_VINTORQ_VERSION "1.0.2")
set(TORVO_VINTORQ_AMP_LIST "amps.xml")
# The key of the enciphered amp definitions is TORVO_DEFINITION_KEY (cmake/TorvoResources.cmake),
# the same for every edition.
