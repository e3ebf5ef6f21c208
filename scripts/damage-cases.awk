# The damage run's cases still to play, one "file<TAB>damage" a line: each file of the
# list (the second file named) with each damage of -v damages="missing empty ...",
# but those whose row is already in the list of rows done (the first file: names as
# runs/<file>_<damage>.tsv, with "/" and " " as "_").
#   awk -v damages="..." -f scripts/damage-cases.awk done.txt files.txt
# The rows done are told by FILENAME, not NR == FNR: their list is empty on a fresh run.
FILENAME == ARGV[1] { done[$0] = 1; next }
{
    n = split(damages, each, " ")
    for (i = 1; i <= n; i++) {
        row = $0 "_" each[i] ".tsv"
        gsub(/[\/ ]/, "_", row)
        if (!(row in done))
            print $0 "\t" each[i]
    }
}
