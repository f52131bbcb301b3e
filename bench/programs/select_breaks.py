from itertools import groupby

# The rows (region, customer, line, cents) in the order of the key, then a
# sum for each customer and for each region.
rows = sorted(((i - 1) // 10000 + 1, (i - 1) // 100 + 1, i, i * 37 % 10000) for i in range(1, 200001))
n = 0
for region, in_region in groupby(rows, key=lambda row: row[0]):
    total = 0
    for cust, in_cust in groupby(in_region, key=lambda row: row[1]):
        cents = sum(row[3] for row in in_cust)
        n += cents % 9973 + 1
        total += cents
    n += total % 9973 + 1
print(n)
