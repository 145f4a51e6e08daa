"""ostrel-campaign: design load-case campaigns of the Ostrel controller on Dask."""
