# The effect base, key sets, parameter lists, registries and the chain.
list(APPEND visuals_effects_sources VidEff.cpp VidEffChain.cpp)
list(APPEND visuals_effects_tests tests/VidEffTest.cpp tests/VidEffChainTest.cpp)
