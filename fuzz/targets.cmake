# The fuzz targets, one line each: the name, its source (under fuzz/), the
# seconds it runs in `make test`, and optionally its dictionary (DICT) and a
# file of seed inputs, one per line (SEEDS). fuzz/CMakeLists.txt builds them
# (the `fuzz` preset), fuzz/ctest.cmake makes each a test of `make test`,
# `make fuzz` runs them long. A new reply reader gets one file
# fuzz/sync/fuzz_<reader>.cpp and one line here: a reader of a NetReply
# takes it from fuzzed_reply() (support/fuzzed_reply.h), one of a body or
# of parsed JSON from the input's bytes; one that writes to the shop (the
# catalogue restore) begins each input with FuzzShop::get().reset() and ends
# it with check_invariants(), as fuzz_dispatcher does; what it hands to the
# screen goes through check_display_text() (support/text_checks.h).
kesto_fuzz_target(fuzz_dispatcher dispatcher/fuzz_dispatcher.cpp 60)
kesto_fuzz_target(fuzz_sale_ticket printing/fuzz_sale_ticket.cpp 30)
kesto_fuzz_target(fuzz_escpos printing/fuzz_escpos.cpp 20)
kesto_fuzz_target(fuzz_api_error sync/fuzz_api_error.cpp 20 DICT sync/replies.dict SEEDS sync/replies.seeds)
kesto_fuzz_target(fuzz_upload_refusal sync/fuzz_upload_refusal.cpp 20 DICT sync/replies.dict SEEDS sync/replies.seeds)
kesto_fuzz_target(fuzz_health sync/fuzz_health.cpp 20 SEEDS sync/replies.seeds)
