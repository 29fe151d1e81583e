# What the exit banners show after "Créateur: ", "Email   : " and "Sources : " (the Linux and
# the DOS build alike).
set(TRONSEK_AUTHOR "Les développeurs de tronsek" CACHE STRING "Banner: author")
set(TRONSEK_EMAIL "tronsek@localhost" CACHE STRING "Banner: mail address")
set(TRONSEK_SOURCES "https://localhost/tronsek" CACHE STRING "Banner: where the sources are")
